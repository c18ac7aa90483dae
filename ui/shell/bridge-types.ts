// The object the desktop shell installs on each of its own pages as `window.__nookling`
// before any page script runs. Pages never touch it directly: they use ./index.ts.
export interface NooklingBridge {
  // Calls a native command (a program command or a "plugin:" shell command). Resolves with the
  // reply value, rejects with the error text.
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  // Starts listening; resolves with a function that stops listening once listening stands.
  listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
  // Emits a page event to every window, or to one window by label.
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __nookling?: NooklingBridge;
  }
}

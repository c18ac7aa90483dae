// The page side of the script bridge: the only module through which pages reach the shell.
import type { NooklingBridge } from "./bridge-types";

export type { NooklingBridge } from "./bridge-types";

function bridge(): NooklingBridge {
  const found = typeof window !== "undefined" ? window.__nookling : undefined;
  if (!found) throw new Error("not running inside the desktop shell");
  return found;
}

// Fixed when the script loads: true inside the program's windows, false in a plain browser.
export const inShell: boolean = typeof window !== "undefined" && window.__nookling !== undefined;

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(command, args) as Promise<T>;
}

export function listen<T = unknown>(
  event: string,
  handler: (payload: T) => void,
): Promise<() => Promise<void>> {
  return bridge().listen(event, handler as (payload: unknown) => void);
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return bridge().emit(event, payload);
}

export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  return bridge().emitTo(label, event, payload);
}

// A stand-in for the desktop shell's bridge, for tests: records every call, answers commands
// through handlers the test sets, and lets the test deliver events as the native side would.
import type { NooklingBridge } from "./bridge-types";

type Handler = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export interface FakeBridge extends NooklingBridge {
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  // Answers `command` with what `handler` returns (or throws: the call rejects with that text).
  handle(command: string, handler: Handler): void;
  // Delivers an event to every listener of `event`, as the native side does.
  deliver(event: string, payload: unknown): void;
  listenerCount(event: string): number;
}

export function createFakeBridge(): FakeBridge {
  const handlers = new Map<string, Handler>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: FakeBridge["calls"] = [];

  const fake: FakeBridge = {
    calls,
    handle(command, handler) {
      handlers.set(command, handler);
    },
    async invoke(command, args = {}) {
      // The real bridge serialises the arguments at the call, as a message to the native side:
      // copy them now, so a caller's later changes never show in what was sent.
      args = structuredClone(args);
      calls.push({ command, args });
      const handler = handlers.get(command);
      if (!handler) throw `Command ${command} not found`;
      try {
        return await handler(args);
      } catch (error) {
        throw typeof error === "string" ? error : String(error instanceof Error ? error.message : error);
      }
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return async () => {
        set.delete(handler);
      };
    },
    async emit(event, payload) {
      calls.push({ command: "plugin:event|emit", args: { event, payload } });
      fake.deliver(event, payload);
    },
    async emitTo(label, event, payload) {
      calls.push({ command: "plugin:event|emit_to", args: { label, event, payload } });
    },
    deliver(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
    listenerCount(event) {
      return listeners.get(event)?.size ?? 0;
    },
  };
  return fake;
}

// Installs a fresh fake as `window.__nookling`. Modules that read `inShell` at load time must be
// imported after this (use vi.resetModules() and a dynamic import in the test).
export function installFakeBridge(): FakeBridge {
  const fake = createFakeBridge();
  window.__nookling = fake;
  return fake;
}

// The script the desktop shell injects at document start into each of its own pages (top frame
// only). It defines `window.__nookling` (see ./bridge-types.ts) on top of the WebKit message
// channel "nookling", whose every message is one call {cmd, args} answered with
// {ok: true, value} or {ok: false, error}. The native side delivers events by calling the
// delivery function installed below; only this page's own listeners of that event get them.
import type { NooklingBridge } from "./bridge-types";

interface Reply {
  ok: boolean;
  value?: unknown;
  error?: string;
}

interface MessageChannel {
  postMessage(message: unknown): Promise<unknown>;
}

type Listener = (payload: unknown) => void;

const DELIVER = "__nooklingDeliver";

function install(): void {
  if (window.__nookling) return;
  const channel = (window as unknown as { webkit?: { messageHandlers?: Record<string, MessageChannel> } }).webkit
    ?.messageHandlers?.nookling;
  if (!channel) return;
  // Keep our own reference: a page replacing window.webkit later cannot redirect the bridge.
  const post = channel.postMessage.bind(channel);

  async function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    const raw = await post({ cmd, args });
    const reply = (typeof raw === "string" ? JSON.parse(raw) : raw) as Reply;
    if (reply.ok) return reply.value ?? null;
    throw reply.error ?? `Command ${cmd} failed`;
  }

  const listeners = new Map<string, Map<number, Listener>>();
  let nextId = 1;

  function deliver(event: string, payload: unknown): void {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    for (const handler of [...forEvent.values()]) {
      try {
        handler(payload);
      } catch (error) {
        // One failing listener must not keep the event from the others.
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  async function listen(event: string, handler: Listener): Promise<() => Promise<void>> {
    const id = nextId++;
    const forEvent = listeners.get(event) ?? new Map<number, Listener>();
    listeners.set(event, forEvent);
    const drop = () => {
      forEvent.delete(id);
      if (forEvent.size === 0 && listeners.get(event) === forEvent) listeners.delete(event);
    };
    // Registered before asking the native side, so no event can slip between the two.
    forEvent.set(id, handler);
    try {
      await invoke("plugin:event|listen", { event });
    } catch (error) {
      drop();
      throw error;
    }
    let stopped = false;
    return async () => {
      if (stopped) return;
      stopped = true;
      drop();
      await invoke("plugin:event|unlisten", { event });
    };
  }

  const bridge: NooklingBridge = {
    invoke,
    listen,
    async emit(event, payload) {
      await invoke("plugin:event|emit", { event, payload: payload ?? null });
    },
    async emitTo(label, event, payload) {
      await invoke("plugin:event|emit_to", { target: label, event, payload: payload ?? null });
    },
  };

  Object.defineProperty(window, "__nookling", { value: Object.freeze(bridge), writable: false, configurable: false });
  Object.defineProperty(window, DELIVER, { value: deliver, writable: false, configurable: false, enumerable: false });
}

install();

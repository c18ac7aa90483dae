// The injected bridge script on a fake WebKit message channel: what it sends, how it settles
// promises and how it hands events to this page's listeners only.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Call = { cmd: string; args: Record<string, unknown> };
type Answer = (call: Call) => { ok: boolean; value?: unknown; error?: string };

let calls: Call[];
let answer: Answer;

function deliver(event: string, payload: unknown): void {
  (window as unknown as { __nooklingDeliver: (e: string, p: unknown) => void }).__nooklingDeliver(event, payload);
}

async function installBridge(): Promise<void> {
  calls = [];
  answer = () => ({ ok: true, value: null });
  (window as unknown as { webkit: unknown }).webkit = {
    messageHandlers: {
      nookling: {
        postMessage: async (message: Call) => {
          calls.push(message);
          return JSON.stringify(answer(message));
        },
      },
    },
  };
  vi.resetModules();
  await import("./injected");
}

describe("injected bridge", () => {
  beforeEach(async () => {
    // Each test gets a fresh global: the bridge properties cannot be redefined once set.
    vi.stubGlobal("window", Object.create(Object.getPrototypeOf(globalThis.window)));
    await installBridge();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("sends one call per invoke and settles with the reply", async () => {
    answer = (call) => (call.cmd === "echo" ? { ok: true, value: call.args } : { ok: false, error: "Command nope not found" });
    await expect(window.__nookling!.invoke("echo", { a: 1 })).resolves.toEqual({ a: 1 });
    await expect(window.__nookling!.invoke("nope")).rejects.toBe("Command nope not found");
    expect(calls).toEqual([
      { cmd: "echo", args: { a: 1 } },
      { cmd: "nope", args: {} },
    ]);
  });

  it("answers undefined replies with null", async () => {
    answer = () => ({ ok: true });
    await expect(window.__nookling!.invoke("get_snapshot")).resolves.toBeNull();
  });

  it("hands delivered events to this page's listeners of that event until they stop", async () => {
    const seen: unknown[] = [];
    const stop = await window.__nookling!.listen("snapshot", (payload) => seen.push(payload));
    const other = vi.fn();
    await window.__nookling!.listen("wire", other);
    deliver("snapshot", { connected: true });
    await stop();
    deliver("snapshot", { connected: false });
    expect(seen).toEqual([{ connected: true }]);
    expect(other).not.toHaveBeenCalled();
    expect(calls).toEqual([
      { cmd: "plugin:event|listen", args: { event: "snapshot" } },
      { cmd: "plugin:event|listen", args: { event: "wire" } },
      { cmd: "plugin:event|unlisten", args: { event: "snapshot" } },
    ]);
    await stop();  // stopping twice asks the native side once
    expect(calls.filter((call) => call.cmd === "plugin:event|unlisten")).toHaveLength(1);
  });

  it("keeps no handler when the native side refuses to listen", async () => {
    answer = () => ({ ok: false, error: "Command plugin:event|listen not allowed by ACL" });
    const handler = vi.fn();
    await expect(window.__nookling!.listen("x", handler)).rejects.toBe("Command plugin:event|listen not allowed by ACL");
    deliver("x", 1);
    expect(handler).not.toHaveBeenCalled();
  });

  it("emits page events through the shell commands", async () => {
    await window.__nookling!.emit("note");
    await window.__nookling!.emitTo("pet", "note", { a: 1 });
    expect(calls).toEqual([
      { cmd: "plugin:event|emit", args: { event: "note", payload: null } },
      { cmd: "plugin:event|emit_to", args: { target: "pet", event: "note", payload: { a: 1 } } },
    ]);
  });

  it("cannot be replaced or redirected by the page", async () => {
    const bridge = window.__nookling!;
    expect(Object.isFrozen(bridge)).toBe(true);
    expect(() => {
      (window as unknown as { __nookling: unknown }).__nookling = {};
    }).toThrow();
    (window as unknown as { webkit: unknown }).webkit = { messageHandlers: {} };
    await bridge.invoke("echo");
    expect(calls.at(-1)).toEqual({ cmd: "echo", args: {} });
  });
});

import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shell/fake-bridge";

afterEach(() => {
  cleanup();
  delete window.__nookling;
});

async function mountRelay(shell: boolean) {
  vi.resetModules();
  const bridge = shell ? installFakeBridge() : undefined;
  const { usePanelErrorRelay } = await import("./panel-error-relay");
  function Panel() {
    usePanelErrorRelay();
    return null;
  }
  return { bridge, view: render(<Panel />) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the panel's error relay", () => {
  it("passes each code on at most once per interval, and a failing send raises nothing", async () => {
    const { createErrorRelay } = await import("./panel-error-relay");
    const { CLIENT_ERROR_INTERVAL_MS: RELAY_INTERVAL_MS } = await import("../session/code-throttle");
    let now = 1_000;
    const sent: unknown[] = [];
    const relay = createErrorRelay((command) => {
      sent.push(command);
      if (sent.length === 1) throw new Error("bridge gone");
      return Promise.reject("无权限");
    }, () => now);
    for (let i = 0; i < 50; i++) relay("CLIENT_ERROR");
    relay("UNHANDLED_REJECTION");
    relay("UNHANDLED_REJECTION");
    now += RELAY_INTERVAL_MS - 1;
    relay("CLIENT_ERROR");
    now += 1;
    relay("CLIENT_ERROR");
    await settle();
    expect(sent).toEqual([
      { op: "ui.client.error", code: "CLIENT_ERROR" },
      { op: "ui.client.error", code: "UNHANDLED_REJECTION" },
      { op: "ui.client.error", code: "CLIENT_ERROR" },
    ]);
  });

  it("passes script errors and rejections to the session window", async () => {
    const { bridge } = await mountRelay(true);
    bridge!.handle("relay", () => null);
    window.dispatchEvent(new Event("error"));
    window.dispatchEvent(new Event("unhandledrejection"));
    await settle();
    expect(bridge!.calls.map((c) => c.args.command)).toEqual([
      { op: "ui.client.error", code: "CLIENT_ERROR" },
      { op: "ui.client.error", code: "UNHANDLED_REJECTION" },
    ]);
  });

  it("swallows a failing hand-over, raising nothing that could feed it again", async () => {
    const { bridge } = await mountRelay(true);
    bridge!.handle("relay", () => {
      throw "无权限";
    });
    const rejections: unknown[] = [];
    const onRejection = (reason: unknown) => rejections.push(reason);
    process.on("unhandledRejection", onRejection);
    try {
      for (let i = 0; i < 20; i++) {
        window.dispatchEvent(new Event("unhandledrejection"));
        window.dispatchEvent(new Event("error"));
        await settle();
      }
    } finally {
      process.off("unhandledRejection", onRejection);
    }
    expect(rejections).toEqual([]);
    expect(bridge!.calls.map((c) => c.args.command)).toEqual([
      { op: "ui.client.error", code: "UNHANDLED_REJECTION" },
      { op: "ui.client.error", code: "CLIENT_ERROR" },
    ]);
  });

  it("removes its listeners when the panel goes away", async () => {
    const { bridge, view } = await mountRelay(true);
    bridge!.handle("relay", () => null);
    view.unmount();
    window.dispatchEvent(new Event("error"));
    await settle();
    expect(bridge!.calls).toEqual([]);
  });

  it("adds nothing outside the shell", async () => {
    const add = vi.spyOn(window, "addEventListener");
    await mountRelay(false);
    expect(add.mock.calls.filter(([type]) => type === "error" || type === "unhandledrejection")).toEqual([]);
    add.mockRestore();
  });
});

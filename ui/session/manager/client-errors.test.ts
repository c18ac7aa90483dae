import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../shell/fake-bridge";

afterEach(() => {
  delete window.__nookling;
});

async function setup(connected: boolean, now: () => number = Date.now) {
  vi.resetModules();
  const bridge = installFakeBridge();
  bridge.handle("diagnostic_record", () => {
    throw "诊断记录失败";
  });
  const { installClientErrorListeners } = await import("./client-errors");
  const requests: Array<Record<string, unknown>> = [];
  const target = new EventTarget() as Window;
  installClientErrorListeners(
    target,
    {
      connected: () => connected,
      sendRequest: (request) => {
        requests.push(request);
        return Promise.reject(new Error("CAPACITY"));
      },
    },
    now,
  );
  return { bridge, target, requests };
}

describe("the session window's error listeners", () => {
  it.each([
    ["error", "CLIENT_ERROR"],
    ["unhandledrejection", "UNHANDLED_REJECTION"],
  ])("record a page %s as %s and report it while connected", async (event, code) => {
    const { bridge, target, requests } = await setup(true);
    target.dispatchEvent(new Event(event));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(bridge.calls).toEqual([{ command: "diagnostic_record", args: { code } }]);
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ op: "telemetry.record", event: "client.error", code });
    expect(String(requests[0]!.id)).toMatch(/^[0-9a-f-]{36}$/);
  });

  it("records and reports a repeating error once per interval and code", async () => {
    const { CLIENT_ERROR_INTERVAL_MS } = await import("../code-throttle");
    let now = 0;
    const { bridge, target, requests } = await setup(true, () => now);
    for (let i = 0; i < 30; i++) target.dispatchEvent(new Event("error"));
    target.dispatchEvent(new Event("unhandledrejection"));
    now += CLIENT_ERROR_INTERVAL_MS;
    target.dispatchEvent(new Event("error"));
    expect(bridge.calls.map((c) => c.args.code)).toEqual(["CLIENT_ERROR", "UNHANDLED_REJECTION", "CLIENT_ERROR"]);
    expect(requests.map((r) => r.code)).toEqual(["CLIENT_ERROR", "UNHANDLED_REJECTION", "CLIENT_ERROR"]);
  });

  it("only records while not connected", async () => {
    const { bridge, target, requests } = await setup(false);
    target.dispatchEvent(new Event("error"));
    expect(bridge.calls).toHaveLength(1);
    expect(requests).toEqual([]);
  });
});

describe("logDiagnostic", () => {
  it("leaves the trace out when there is none", async () => {
    vi.resetModules();
    const bridge = installFakeBridge();
    bridge.handle("diagnostic_record", () => null);
    const { logDiagnostic } = await import("./log-diagnostic");
    logDiagnostic("TIMEOUT");
    logDiagnostic("AUTH_ERROR", "trace-1");
    expect(bridge.calls.map((c) => c.args)).toEqual([{ code: "TIMEOUT" }, { code: "AUTH_ERROR", trace: "trace-1" }]);
  });
});

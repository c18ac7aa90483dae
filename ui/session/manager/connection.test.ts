import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeBridge } from "../../shell/fake-bridge";
import { SERVER, startSession, useSessionTimers } from "./session-test-harness";

beforeEach(() => useSessionTimers());
afterEach(() => vi.useRealTimers());

const failingOpen = (text: string) => (bridge: FakeBridge) =>
  bridge.handle("socket_open", () => {
    throw text;
  });

describe("connecting", () => {
  it("publishes the connecting state, opens the socket and becomes connected with the first state", async () => {
    const h = await startSession();
    const commands = h.bridge.calls.map((c) => c.command);
    expect(commands.indexOf("native_info")).toBe(0);
    expect(commands.indexOf("publish")).toBeLessThan(commands.indexOf("socket_open"));
    expect(h.bridge.listenerCount("wire")).toBe(1);
    expect(h.bridge.listenerCount("control")).toBe(1);
    expect(h.published()).toEqual([
      { connected: false, connecting: true, dnd: false, receive: true, actions: [], receipts: {}, receiptOrder: [], server: SERVER },
    ]);

    await h.wire({ type: "result", rid: "auth", ok: true });
    expect(h.published()).toHaveLength(1);

    await h.connect();
    expect(h.last()).toMatchObject({ connected: true, connecting: false, paired: { id: "pair-1" }, peerOnline: true });
    await h.advance(60_000);
    expect(h.callsOf("socket_close")).toHaveLength(0);
    expect(h.callsOf("socket_open")).toHaveLength(1);
  });

  it.each([
    ["NETWORK_ERROR", "无法连接验证服务，请检查网络后重新连接"],
    ["UPDATE_REQUIRED", "请将两端应用与联机服务一起更新到 0.8.0"],
    ["服务连接超时", "连接未完成，请检查服务并重试"],
    ["toString", "连接未完成，请检查服务并重试"],
  ])("shows a failed socket_open %s as %s and records NETWORK_ERROR", async (failure, shown) => {
    const h = await startSession({ setup: failingOpen(failure) });
    expect(h.last()).toMatchObject({ connected: false, connecting: false, error: shown });
    expect(h.diagnostics()).toEqual(["NETWORK_ERROR"]);
  });

  it("backs off 1 s doubling to 30 s and gives up at the eleventh failure", async () => {
    const h = await startSession({ setup: failingOpen("服务连接超时") });
    const opens = () => h.callsOf("socket_open").length;
    for (const delay of [1000, 2000, 4000, 8000, 16_000, 30_000, 30_000, 30_000, 30_000, 30_000]) {
      const before = opens();
      await h.advance(delay - 1);
      expect(opens()).toBe(before);
      await h.advance(1);
      expect(opens()).toBe(before + 1);
    }
    expect(opens()).toBe(11);
    expect(h.last()).toMatchObject({ connecting: false, error: "多次连接失败，请检查服务并点击重新连接" });
    expect(vi.getTimerCount()).toBe(1); // the expiry sweep alone
    await h.advance(120_000);
    expect(opens()).toBe(11);
    expect(h.diagnostics()).toEqual(Array(11).fill("NETWORK_ERROR"));

    // The user's reconnect starts the table afresh.
    await h.control({ op: "native.reconnect" });
    expect(opens()).toBe(12);
    await h.advance(1000);
    expect(opens()).toBe(13);
  });

  it("adds the random part of less than half a second to each delay", async () => {
    const h = await startSession({ setup: failingOpen("NETWORK_ERROR"), random: () => 0.998 });
    await h.advance(1498);
    expect(h.callsOf("socket_open")).toHaveLength(1);
    await h.advance(1);
    expect(h.callsOf("socket_open")).toHaveLength(2);
  });

  it("retries when no state arrives within 10 seconds, and a state resets the back-off", async () => {
    const h = await startSession();
    await h.advance(9999);
    expect(h.callsOf("socket_close")).toHaveLength(0);
    await h.advance(1);
    expect(h.last()).toMatchObject({ connected: false, connecting: true, error: "连接状态同步超时，正在重试" });
    expect(h.callsOf("socket_close")).toHaveLength(1);
    await h.advance(1000);
    expect(h.callsOf("socket_open")).toHaveLength(2);
    expect(h.last().error).toBeUndefined();

    await h.advance(9999);
    await h.advance(1); // second time-out: 2 s back-off now
    await h.advance(1999);
    expect(h.callsOf("socket_open")).toHaveLength(2);
    await h.advance(1);
    expect(h.callsOf("socket_open")).toHaveLength(3);

    await h.connect();
    await h.wire({ type: "transport.closed" });
    await h.advance(1000);
    expect(h.callsOf("socket_open")).toHaveLength(4);
  });

  // The next publish after `arm()` fails once.
  function publishFailingOnce() {
    let fail = false;
    return {
      arm: () => (fail = true),
      install: (bridge: FakeBridge) =>
        bridge.handle("publish", () => {
          if (!fail) return null;
          fail = false;
          throw "emit failed";
        }),
    };
  }

  it("keeps reconnecting when publishing fails in the middle of an attempt", async () => {
    const publish = publishFailingOnce();
    const h = await startSession({
      setup: (bridge) => {
        failingOpen("NETWORK_ERROR")(bridge);
        publish.install(bridge);
      },
    });
    publish.arm();
    await h.advance(1000); // this attempt breaks at its first publish
    expect(h.callsOf("socket_open")).toHaveLength(1);
    expect(h.diagnostics()).toContain("UNHANDLED_REJECTION");
    await h.advance(2000);
    expect(h.callsOf("socket_open")).toHaveLength(2);
    await h.advance(4000);
    expect(h.callsOf("socket_open")).toHaveLength(3);
  });

  it("closes the silent socket and reconnects when the publish after a state time-out fails", async () => {
    const publish = publishFailingOnce();
    const h = await startSession({ setup: publish.install });
    publish.arm();
    await h.advance(10_000);
    expect(h.callsOf("socket_close")).toHaveLength(1);
    await h.advance(1000);
    expect(h.callsOf("socket_open")).toHaveLength(2);
  });

  it.each([
    ["the start", undefined],
    ["the user's reconnect", { op: "native.reconnect" }],
    ["a change of service", { op: "server.change", server: "https://other.example.org" }],
  ])("keeps reconnecting when the attempt of %s breaks at its first publish", async (_name, command) => {
    const publish = publishFailingOnce();
    if (command === undefined) publish.arm();
    const h = await startSession({ setup: publish.install });
    if (command === undefined) {
      await expect(h.started).rejects.toBe("emit failed");
    } else {
      publish.arm();
      await h.control(command);
      expect(h.last().error).toBe("emit failed");
    }
    const opens = h.callsOf("socket_open").length;
    await h.advance(1000);
    expect(h.callsOf("socket_open")).toHaveLength(opens + 1);
  });

  it("fails the start when native_info fails, before anything is set up", async () => {
    vi.resetModules();
    const { installFakeBridge } = await import("../../shell/fake-bridge");
    const bridge = installFakeBridge();
    bridge.handle("native_info", () => {
      throw "运行时未就绪";
    });
    const { RelaySessionManager } = await import("./relay-session-manager");
    await expect(RelaySessionManager()).rejects.toBe("运行时未就绪");
    expect(bridge.listenerCount("wire")).toBe(0);
    expect(bridge.calls.map((c) => c.command)).toEqual(["native_info"]);
  });

  it("ignores a second connect while an attempt is running", async () => {
    let release: () => void = () => {};
    const h = await startSession({
      setup: (bridge) => bridge.handle("socket_open", () => new Promise<null>((resolve) => (release = () => resolve(null)))),
    });
    const publishes = h.published().length;
    await h.control({ op: "native.reconnect" });
    expect(h.callsOf("socket_open")).toHaveLength(1);
    expect(h.published()).toHaveLength(publishes); // an attempt is running: no second one, no publish
    release();
  });
});

describe("login answer and loss of the transport", () => {
  it.each([
    ["UNAUTHORIZED", "身份验证失败"],
    ["PROOF_INVALID", "设备验证未完成，请重试"],
    ["SOMETHING_NEW", "身份验证失败"],
  ])("shows a refused login %s as %s with its trace", async (code, shown) => {
    const h = await startSession();
    await h.wire({ type: "result", rid: "auth", ok: false, error: code, traceId: "trace-9" });
    expect(h.last()).toMatchObject({ error: shown, traceId: "trace-9", connecting: true, connected: false });
    expect(h.callsOf("diagnostic_record")).toContainEqual({ code: "AUTH_ERROR", trace: "trace-9" });
  });

  it("clears the pairing-bound state, fails pending requests and reconnects after a loss", async () => {
    const h = await startSession();
    await h.connect({ days: [{ id: "d" }], room: { self: "me" } });
    await h.control({ op: "action.send", id: "a-1", kind: "pat" });
    expect(h.last().receipts).toEqual({ "a-1": "sending" });

    await h.wire({ type: "transport.closed" });
    const s = h.last();
    expect(s).toMatchObject({ connected: false, connecting: true, peerOnline: false, peerAvailable: false });
    expect(s).toMatchObject({ actions: [], days: [], reads: [], replied: [] });
    expect(s.room).toBeUndefined();
    expect(s.paired).toEqual({ id: "pair-1", peerId: "peer-user" });
    // The pending send failed: its receipt comes back after the reset, marked failed.
    expect(s.error).toBe("连接已断开，未自动重发");
    expect(s).toMatchObject({ receipts: { "a-1": "failed" }, receiptOrder: ["a-1"] });
    expect(h.diagnostics()).toEqual(["TRANSPORT_ERROR"]);
    await h.advance(1000);
    expect(h.callsOf("socket_open")).toHaveLength(2);
  });
});

describe("expiry sweep", () => {
  it("publishes once when actions expire and not at all otherwise", async () => {
    const h = await startSession();
    await h.connect();
    const now = Date.now();
    for (const id of ["00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002"]) {
      await h.wire({ type: "action.received", action: { id, pairId: "pair-1", kind: "pat", at: now, expires: now + 1500 } });
    }
    const before = h.published().length;
    await h.advance(1000);
    expect(h.published()).toHaveLength(before);
    await h.advance(1000);
    expect(h.published()).toHaveLength(before + 1);
    expect(h.last().actions).toEqual([]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startSession, useSessionTimers } from "./session-test-harness";

beforeEach(() => useSessionTimers());
afterEach(() => vi.useRealTimers());

describe("relay requests", () => {
  it("refuses a request while not connected and sends nothing", async () => {
    const h = await startSession();
    await h.control({ op: "dnd.set", value: true });
    expect(h.sent()).toEqual([]);
    expect(h.last().error).toBe("连接已断开，未自动重发");
  });

  it("adds a fresh rid, replacing one the command carried", async () => {
    const h = await startSession();
    await h.connect();
    await h.control({ op: "dnd.set", value: true, rid: "mine" });
    await h.control({ op: "dnd.set", value: false });
    const [a, b] = h.sent();
    expect(a).toMatchObject({ op: "dnd.set", value: true });
    expect(a!.rid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(b!.rid).not.toBe(a!.rid);
  });

  it("holds at most 32 requests, times each out after 8 seconds and ignores late results", async () => {
    const h = await startSession();
    await h.connect();
    for (let i = 0; i < 33; i += 1) h.bridge.deliver("control", { op: "dnd.set", value: i % 2 === 0 });
    await h.advance(0);
    expect(h.sent()).toHaveLength(32);
    expect(h.last().error).toBe("服务繁忙，请稍后重试");

    await h.advance(7999);
    expect(h.diagnostics()).toEqual([]);
    await h.advance(1);
    expect(h.diagnostics()).toEqual(Array(32).fill("TIMEOUT"));
    expect(h.last().error).toBe("未收到确认，请核实后再操作");

    const publishes = h.published().length;
    await h.answer(h.sent()[0]!);
    expect(h.published()).toHaveLength(publishes);
    expect(h.diagnostics()).toHaveLength(32);

    // Capacity is free again.
    await h.control({ op: "dnd.set", value: true });
    expect(h.sent()).toHaveLength(33);
  });

  it.each([
    ["OFFLINE", "对方离线，未发送"],
    ["AI_QUOTA", "今天的共同AI体验额度已用完"],
    ["BRAND_NEW_CODE", "BRAND_NEW_CODE"],
    ["constructor", "constructor"],
  ])("shows a refusal %s as %s and keeps its trace", async (code, shown) => {
    const h = await startSession();
    await h.connect();
    h.bridge.deliver("control", { op: "dnd.set", value: true });
    await h.advance(0);
    await h.refuse(h.sent()[0]!, code, "trace-1");
    expect(h.last()).toMatchObject({ error: shown, traceId: "trace-1" });
    expect(h.callsOf("diagnostic_record")).toEqual([{ code: "SERVER_ERROR", trace: "trace-1" }]);
  });

  it("fails with DISCONNECTED when socket_send fails for any reason", async () => {
    const h = await startSession({ setup: (b) => b.handle("socket_send", () => { throw "消息太长"; }) });
    await h.connect();
    await h.control({ op: "chat.send", id: "x", text: "hi" });
    expect(h.last().error).toBe("连接已断开，未自动重发");
  });

  it("sets the notice of a forwarded op on success", async () => {
    const h = await startSession();
    await h.connect();
    const cases: Array<[Record<string, unknown>, string | undefined, Record<string, unknown>?]> = [
      [{ op: "place.set", place: { cityId: "hangzhou", weather: true, distance: false } }, "城市分享已更新"],
      [{ op: "place.set", place: { cityId: null, weather: false, distance: false } }, "已停止分享城市"],
      [{ op: "garden.respond", id: "p", accept: false }, "这次先不种，想种时再来"],
      [{ op: "day.add", day: {} }, "已邀请对方确认这个日子"],
      [{ op: "day.accept", id: "d" }, "这个日子已成为共同记录"],
      [{ op: "day.remove", id: "d" }, "已移除这个日子"],
      [{ op: "game.create" }, "已邀请对方玩一局默契翻牌"],
      [{ op: "game.answer", id: "g", round: 0, choice: 1 }, undefined],
      [{ op: "telemetry.preference", enabled: true }, "已开启功能使用统计"],
      [{ op: "diagnostic.report", category: "other" }, "问题编号已生成，请连同问题描述发给群主", { ticket: "T-42" }],
      [{ op: "chat.send", id: "c", text: "hi" }, undefined],
      [{ op: "unknown.op" }, undefined],
    ];
    for (const [command, notice, answer] of cases) {
      h.bridge.deliver("control", command);
      await h.advance(0);
      await h.answer(h.sent().at(-1)!, answer);
      expect(h.sent().at(-1)).toMatchObject(command);
      expect(h.last().notice).toBe(notice);
    }
    expect(h.last().ticket).toBe("T-42");
  });
});

// Commands from the pet window, the panel and the menus. The session window carries out its
// own ops and forwards every other command unchanged as a relay request. Each op that publishes
// clears the last error and notice first; a failure's text becomes the snapshot's `error`.
import { invoke } from "../../shell";
import { isObject } from "../../base/is-object";
import { recordClientError } from "./client-errors";
import { ActionKinds, isLetterKind } from "../action-kinds";
import { commandFailureText } from "../error-messages";
import { ownLookup } from "../own-lookup";
import { defaultSnapshot, type Action } from "../records";
import type { ControlCommand } from "../schemas";
import { readControl, type ControlInput } from "../wire/read-control";
import { optionalOneOf, type Raw } from "../wire/read-fields";
import { readSendPhase } from "../wire/read-messages";
import { connectRelay, scheduleReconnect } from "./connection";
import { readNativeInfo } from "./native-info";
import { markFailed, placeReceipt, setReceipt } from "./receipts";
import { failureMessage, READS_CAP, REPLIED_CAP, type SessionContext } from "./session-context";

// What a handled op leaves to do: publish the snapshot, or nothing at all.
type Outcome = "publish" | "quiet";

const PAIRED_BLOCKS_SERVER_CHANGE = "请先取消配对请求或解除现有配对";

const forwardedNotices: Readonly<Record<string, (payload: Raw, result: Raw) => string>> = {
  "diagnostic.report": () => "问题编号已生成，请连同问题描述发给群主",
  "telemetry.preference": (p) => (p.enabled === true ? "已开启功能使用统计" : "已关闭功能使用统计"),
  "place.set": (p) => (isObject(p.place) && p.place.cityId ? "城市分享已更新" : "已停止分享城市"),
  "garden.create": () => "种子选好啦，等对方一起种下",
  "garden.respond": (p) => (p.accept === true ? "一起种下啦，来给它浇第一滴水吧" : "这次先不种，想种时再来"),
  "garden.water": () => "浇水完成，花又长大一点啦",
  "garden.gift": () => "花和纸条已送给对方，留在共同花册里",
  "garden.cancel": () => "种花邀请已收回",
  "game.create": () => "已邀请对方玩一局默契翻牌",
  "day.add": () => "已邀请对方确认这个日子",
  "day.accept": () => "这个日子已成为共同记录",
  "day.remove": () => "已移除这个日子",
};

export async function handleControl(session: SessionContext, payload: unknown): Promise<void> {
  const input = readControl(payload);
  if (input.kind === "ignored" || (input.kind === "control" && runQuietOp(session, input.command))) return;
  delete session.snapshot.error;
  delete session.snapshot.notice;
  let outcome: Outcome = "publish";
  try {
    outcome = await runOp(session, input);
  } catch (error) {
    session.snapshot.error = commandFailureText(failureMessage(error));
    outcome = "publish";
  }
  if (outcome === "publish") await session.publish();
}

// Carries out an op that publishes nothing, and says whether it was one. Such an op leaves the
// user's error and notice alone: clearing them would change what the panel shows with some
// later, unrelated publish.
function runQuietOp(session: SessionContext, command: ControlCommand): boolean {
  switch (command.op) {
    case "ui.telemetry":
      return true;
    case "ui.client.error":
      recordClientError(session.telemetry, command.code);
      return true;
    case "ui.read":
    case "ui.shown":
      return shownAction(session, command.id) === undefined;
    default:
      return false;
  }
}

async function runOp(session: SessionContext, input: Exclude<ControlInput, { kind: "ignored" }>): Promise<Outcome> {
  switch (input.kind) {
    // A command that is no object cannot be a request, nor a control op without its field:
    // refuse it instead of sending its pieces.
    case "invalid":
      throw new Error("INVALID");
    case "relay":
      if (input.request.op === "action.send") await sendAction(session, input.request);
      else await forward(session, input.request);
      return "publish";
    case "control":
      return runControlOp(session, input.command);
  }
}

async function runControlOp(session: SessionContext, command: ControlCommand): Promise<Outcome> {
  switch (command.op) {
    case "native.diagnostics": {
      const path = await invoke<string>("diagnostic_export");
      session.snapshot.notice = `诊断文件已保存：${path}`;
      return "publish";
    }
    case "server.change":
      await changeServer(session, command.server);
      return "quiet";
    case "native.reconnect":
      await reconnect(session);
      return "quiet";
    case "native.toggle":
      await session.oneToggleAtATime(() => togglePet(session));
      return "publish";
    case "ui.read":
    case "ui.shown":
      return acknowledgeShown(session, command.id, command.op === "ui.read");
    // Carried out by runQuietOp already.
    case "ui.client.error":
    case "ui.telemetry":
      return "quiet";
  }
}

async function changeServer(session: SessionContext, server: string): Promise<void> {
  if (session.snapshot.paired || session.snapshot.request) throw new Error(PAIRED_BLOCKS_SERVER_CHANGE);
  await invoke("set_server", { server });
  session.suspended = true;
  let closed = false;
  try {
    session.cancelStateTimer();
    session.cancelReconnectTimer();
    await invoke("socket_close");
    closed = true;
    session.requests.rejectAllPending();
    const info = await readNativeInfo();
    session.snapshot = defaultSnapshot(info.server);
  } catch (error) {
    // Never stay switched off: with the old socket gone, keep trying to connect.
    session.suspended = false;
    if (closed) {
      session.snapshot.connected = false;
      session.attempts = 0;
      scheduleReconnect(session);
    }
    throw error;
  } finally {
    session.suspended = false;
  }
  session.attempts = 0;
  await connectRelay(session);
}

async function reconnect(session: SessionContext): Promise<void> {
  session.cancelStateTimer();
  session.cancelReconnectTimer();
  await invoke("socket_close");
  session.requests.rejectAllPending();
  session.snapshot.connected = false;
  session.resetSessionState();
  session.attempts = 0;
  await connectRelay(session);
}

async function togglePet(session: SessionContext): Promise<void> {
  const newHidden = !session.hidden;
  if (session.snapshot.connected) await session.requests.sendRequest({ op: "receive.set", value: !newHidden });
  try {
    await invoke("pet_visible", { visible: !newHidden });
  } catch (error) {
    await rereadHidden(session);
    throw error;
  }
  applyHidden(session, newHidden);
  session.snapshot.notice = newHidden ? "桌宠已隐藏，暂停接收互动" : "桌宠已显示";
}

function applyHidden(session: SessionContext, hidden: boolean): void {
  session.hidden = hidden;
  session.snapshot.receive = !hidden;
}

// `pet_visible` can fail after it changed the window (when saving the setting fails): take the
// hidden state the native side now holds, so this window's state matches the pet window.
async function rereadHidden(session: SessionContext): Promise<void> {
  let hidden: boolean;
  try {
    hidden = (await readNativeInfo()).hidden;
  } catch {
    return; // the toggle's own failure is the one to show
  }
  if (hidden !== session.hidden) applyHidden(session, hidden);
}

// The action a `ui.read` or `ui.shown` acknowledges, or none when it is to be skipped: unknown,
// expired, or an instant action while in do-not-disturb, hidden or not receiving.
function shownAction(session: SessionContext, id: string): Action | undefined {
  const s = session.snapshot;
  const action = s.actions.find((a) => a.id === id);
  if (!action || !(action.expires > session.now())) return undefined;
  if (!isLetterKind(action.kind) && (s.dnd || session.hidden || !s.receive)) return undefined;
  return action;
}

async function acknowledgeShown(session: SessionContext, id: string, read: boolean): Promise<Outcome> {
  const action = shownAction(session, id);
  if (!action) return "quiet";
  await session.requests.sendRequest({ op: "action.ack", id: action.id, phase: "shown" });
  if (read) session.snapshot.reads = [...(session.snapshot.reads ?? []), action.id].slice(-READS_CAP);
  return "publish";
}

// Once its receipt reads "sending", a send ends either in the result's phase or in "failed",
// whatever breaks on the way: also the publish of the receipt, and a reset while it waits.
async function sendAction(session: SessionContext, payload: Raw): Promise<void> {
  const id = payload.id;
  if (typeof id !== "string") throw new Error("INVALID");
  placeReceipt(session.snapshot, id, "sending");
  let result: Raw;
  try {
    await session.publish();
    result = await session.requests.sendRequest(payload);
  } catch (error) {
    markFailed(session.snapshot, id);
    throw error;
  }
  const now = session.snapshot;
  const phase = readSendPhase(result);
  if (Object.hasOwn(now.receipts, id) && now.receipts[id] === "sending") setReceipt(now, id, phase);
  if (typeof payload.replyTo === "string") now.replied = [...(now.replied ?? []), payload.replyTo].slice(-REPLIED_CAP);
  const kind = optionalOneOf(ActionKinds, payload.kind);
  if (kind !== undefined) now.outbound = { id, kind, at: session.now() };
  now.notice = phase === "stored" ? "心意已存入信箱，对方离线也能领取（最多 7 天）" : "互动已发送";
}

async function forward(session: SessionContext, payload: Raw): Promise<void> {
  const result = await session.requests.sendRequest(payload);
  if (payload.op === "diagnostic.report") {
    if (typeof result.ticket === "string") session.snapshot.ticket = result.ticket;
    else delete session.snapshot.ticket;
  }
  const notice = ownLookup(forwardedNotices, payload.op);
  if (notice !== undefined) session.snapshot.notice = notice(payload, result);
}

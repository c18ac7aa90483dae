// Inbound relay messages: each changes the snapshot and publishes once, unless it is dropped.
// A message whose fields lack the expected form ends the handler where the form fails.
import { isLetterKind } from "../action-kinds";
import { isBusy, type Action, type Snapshot } from "../records";
import { randomUuid } from "../uuid";
import { loginAnswered, transportClosed } from "./connection";
import { mergeInstantAction } from "./merge-instant-action";
import type { ResultMessage } from "./request-layer";
import { setOrDelete, type SessionContext } from "./session-context";

type Message = Record<string, unknown>;

function isObject(value: unknown): value is Message {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function list<T>(value: unknown, what: string): T[] {
  if (!Array.isArray(value)) throw new TypeError(`${what} is not a list`);
  return value as T[];
}

export async function handleWire(session: SessionContext, payload: unknown): Promise<void> {
  if (!isObject(payload)) throw new TypeError("wire message is not an object");
  switch (payload.type) {
    case "transport.closed":
      return transportClosed(session);
    case "result": {
      const result = payload as ResultMessage;
      if (result.rid === "auth") return loginAnswered(session, result);
      session.requests.settle(result);
      return;
    }
    case "state":
      applyState(session, payload);
      break;
    case "letters.sync":
      if (!applyLetters(session, payload)) return;
      break;
    case "pair.code":
      setOrDelete(session.snapshot, "code", payload.code as string | undefined);
      setOrDelete(session.snapshot, "codeExpires", payload.expires as number | undefined);
      break;
    case "pair.pending":
      setOrDelete(session.snapshot, "request", payload.request as Snapshot["request"]);
      if (payload.reason === "rejected") session.snapshot.notice = "配对请求已拒绝";
      else if (payload.reason === "expired") session.snapshot.notice = "配对请求已过期";
      break;
    case "pair.revoked":
      session.resetSessionState();
      delete session.snapshot.paired;
      session.snapshot.notice = "配对已解除，当前纸条已清理";
      break;
    case "action.received":
      if (!takeAction(session, payload.action)) return;
      break;
    case "action.ack":
      recordAck(session.snapshot, payload.id, payload.phase);
      break;
    default:
      break;
  }
  await session.publish();
}

// The pairing's records, taken whole from each state.
const pairRecords = ["place", "peerPlace", "game", "garden", "room"] as const;

function copyPairRecords(s: Snapshot, message: Message): void {
  s.days = Array.isArray(message.days) ? (message.days as Snapshot["days"]) : [];
  for (const key of pairRecords) setOrDelete(s, key, message[key] as never);
}

function applyState(session: SessionContext, message: Message): void {
  session.cancelStateTimer();
  const s = session.snapshot;
  const previousPair = s.paired?.id;
  s.connected = true;
  s.connecting = false;
  session.attempts = 0;
  session.cancelReconnectTimer();

  setOrDelete(s, "dnd", message.dnd as boolean);
  setOrDelete(s, "receive", message.receive as boolean);
  setOrDelete(s, "profile", message.profile as Snapshot["profile"]);
  setOrDelete(s, "peerOnline", message.peerOnline as boolean | undefined);
  setOrDelete(s, "peerAvailable", message.peerAvailable as boolean | undefined);
  setOrDelete(s, "paired", message.paired as Snapshot["paired"]);
  setOrDelete(s, "peerProfile", message.peerProfile as Snapshot["peerProfile"]);
  copyPairRecords(s, message);

  if (s.paired?.id !== previousPair) {
    session.resetSessionState();
    copyPairRecords(s, message);
    session.seenLetterIds.clear();
  }
  if (!s.paired) s.actions = [];
}

// Returns false when nothing changed and nothing is to be published.
function applyLetters(session: SessionContext, message: Message): boolean {
  const s = session.snapshot;
  const pairId = s.paired?.id;
  if (!s.paired) return false;
  const now = session.now();
  const synced = list<Action>(message.actions, "actions").filter(
    (a) => isObject(a) && a.pairId === pairId && a.expires > now,
  );
  const held = new Set(s.actions.map((a) => a.id));
  // A service may write "none" as null as well as leave the member out.
  const reads = message.reads == null ? undefined : list<string>(message.reads, "reads");
  const replied = message.replied == null ? [] : list<string>(message.replied, "replied");

  s.actions = [...s.actions.filter((a) => !isLetterKind(a.kind)), ...synced];
  setOrDelete(s, "reads", reads);
  s.replied = replied;

  const readIds = new Set(reads ?? []);
  const fresh = synced.filter((a) => !session.seenLetterIds.has(a.id) && !readIds.has(a.id));
  session.seenLetterIds = new Set(synced.map((a) => a.id));
  if (fresh.length > 0 && !s.dnd && !session.hidden && !isBusy(s.profile)) {
    s.delivery = { id: randomUuid(), at: now, count: fresh.length };
  }
  for (const letter of synced) {
    if (!held.has(letter.id)) acknowledge(session, letter.id, "received");
  }
  return true;
}

// An instant action or a letter pushed by the service, taken only when every filter passes,
// in this order. A push without an action object, while it could be taken, is a malformed
// message and ends the handler.
function takeAction(session: SessionContext, candidate: unknown): boolean {
  const s = session.snapshot;
  if (!s.connected || !s.paired) return false;
  if (!isObject(candidate)) throw new TypeError("action is not an object");
  const action = candidate as unknown as Action;
  const now = session.now();
  const taken =
    action.pairId === s.paired.id &&
    action.expires > now &&
    !s.dnd &&
    !session.hidden &&
    !isBusy(s.profile) &&
    s.receive &&
    !s.actions.some((a) => a.id === action.id);
  if (!taken) return false;
  s.actions = mergeInstantAction(s.actions, action, now);
  acknowledge(session, action.id, "received");
  return true;
}

// Sends an acknowledgement without waiting; it is not repeated when it fails.
export function acknowledge(session: SessionContext, id: string, phase: "received" | "shown"): void {
  session.requests.sendRequest({ op: "action.ack", id, phase }).catch(() => {});
}

// A receipt phase pushed by the service. Only receipts of actions this window sent are kept,
// so a stream of acknowledgements for unknown ids cannot grow the map without bound.
function recordAck(s: Snapshot, id: unknown, phase: unknown): void {
  if (typeof id !== "string" || !s.receiptOrder.includes(id)) return;
  setReceipt(s, id, phase as Snapshot["receipts"][string]);
}

// Receipts are keyed by ids chosen elsewhere; defining the member keeps an id such as
// "__proto__" an ordinary entry.
export function setReceipt(s: Snapshot, id: string, phase: Snapshot["receipts"][string]): void {
  Object.defineProperty(s.receipts, id, { value: phase, enumerable: true, writable: true, configurable: true });
}

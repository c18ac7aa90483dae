// Inbound relay messages that only change state: pure functions of the snapshot and the
// window's local state, returning the new snapshot and the acknowledgements to send. A message
// that changes nothing returns undefined: nothing is sent or published. A message that lacks
// the form its handler needs throws where the form fails.
import { setOrDelete } from "../../base/set-or-delete";
import { isLetterKind } from "../action-kinds";
import { isBusy, type Snapshot } from "../records";
import type { ActionPushMessage, InboundMessage, LettersMessage, StateMessage } from "../wire/read-messages";
import { mergeInstantAction } from "./merge-instant-action";
import { clearPairingState } from "./pairing-state";
import { setReceipt } from "./receipts";

export interface InboundState {
  snapshot: Snapshot;
  // The ids of the letters of the last `letters.sync`.
  seenLetterIds: ReadonlySet<string>;
  // The pet window is hidden and receiving is paused.
  hidden: boolean;
  now: number;
  // A fresh random id (for a new delivery).
  newId: () => string;
}

export interface InboundChange {
  snapshot: Snapshot;
  seenLetterIds: ReadonlySet<string>;
  // Ids of actions to acknowledge as "received", without waiting.
  acks: string[];
}

export function applyInbound(state: InboundState, message: InboundMessage): InboundChange | undefined {
  const unchanged = (snapshot: Snapshot): InboundChange => ({ snapshot, seenLetterIds: state.seenLetterIds, acks: [] });
  const s = { ...state.snapshot };
  switch (message.type) {
    case "state":
      return applyState(state, message);
    case "letters.sync":
      return applyLetters(state, message);
    case "action.received":
      return takeAction(state, message);
    case "pair.code":
      setOrDelete(s, "code", message.code);
      setOrDelete(s, "codeExpires", message.expires);
      return unchanged(s);
    case "pair.pending":
      setOrDelete(s, "request", message.request);
      if (message.reason === "rejected") s.notice = "配对请求已拒绝";
      else if (message.reason === "expired") s.notice = "配对请求已过期";
      return unchanged(s);
    case "pair.revoked": {
      const cleared = clearPairingState(s);
      delete cleared.paired;
      cleared.notice = "配对已解除，当前纸条已清理";
      return unchanged(cleared);
    }
    case "action.ack":
      // Only receipts of actions this window sent are kept, so a stream of acknowledgements
      // for unknown ids cannot grow the map without bound.
      if (message.id !== undefined && message.phase !== undefined && s.receiptOrder.includes(message.id)) {
        s.receipts = { ...s.receipts };
        setReceipt(s, message.id, message.phase);
      }
      return unchanged(s);
    case "unknown":
      return unchanged(s);
  }
}

// The pairing's records, taken whole from each state.
function copyPairRecords(s: Snapshot, message: StateMessage): void {
  s.days = message.days;
  setOrDelete(s, "place", message.place);
  setOrDelete(s, "peerPlace", message.peerPlace);
  setOrDelete(s, "game", message.game);
  setOrDelete(s, "garden", message.garden);
  setOrDelete(s, "room", message.room);
}

function applyState(state: InboundState, message: StateMessage): InboundChange {
  const previousPair = state.snapshot.paired?.id;
  let s: Snapshot = { ...state.snapshot, connected: true, connecting: false, dnd: message.dnd, receive: message.receive };
  setOrDelete(s, "profile", message.profile);
  setOrDelete(s, "peerOnline", message.peerOnline);
  setOrDelete(s, "peerAvailable", message.peerAvailable);
  setOrDelete(s, "paired", message.paired);
  setOrDelete(s, "peerProfile", message.peerProfile);
  copyPairRecords(s, message);

  let seenLetterIds = state.seenLetterIds;
  if (s.paired?.id !== previousPair) {
    s = clearPairingState(s);
    copyPairRecords(s, message);
    seenLetterIds = new Set();
  }
  if (!s.paired) s.actions = [];
  return { snapshot: s, seenLetterIds, acks: [] };
}

function applyLetters(state: InboundState, message: LettersMessage): InboundChange | undefined {
  const pairId = state.snapshot.paired?.id;
  if (pairId === undefined) return undefined;
  if (message.actions === undefined) throw new TypeError("letters.sync without a list of letters");
  const s = { ...state.snapshot };
  const synced = message.actions.filter((a) => a.pairId === pairId && a.expires > state.now);
  const held = new Set(s.actions.map((a) => a.id));

  s.actions = [...s.actions.filter((a) => !isLetterKind(a.kind)), ...synced];
  setOrDelete(s, "reads", message.reads);
  s.replied = message.replied;

  const readIds = new Set(message.reads ?? []);
  const fresh = synced.filter((a) => !state.seenLetterIds.has(a.id) && !readIds.has(a.id));
  if (fresh.length > 0 && !s.dnd && !state.hidden && !isBusy(s.profile)) {
    s.delivery = { id: state.newId(), at: state.now, count: fresh.length };
  }
  return {
    snapshot: s,
    seenLetterIds: new Set(synced.map((a) => a.id)),
    acks: synced.filter((letter) => !held.has(letter.id)).map((letter) => letter.id),
  };
}

// An instant action or a letter pushed by the service, taken only when every filter passes,
// in this order. A push without an action record, while it could be taken, is a malformed
// message and ends the handler.
function takeAction(state: InboundState, message: ActionPushMessage): InboundChange | undefined {
  const s = state.snapshot;
  if (!s.connected || !s.paired) return undefined;
  if (!message.hasRecord) throw new TypeError("action.received without an action");
  const action = message.action;
  const taken =
    action !== undefined &&
    action.pairId === s.paired.id &&
    action.expires > state.now &&
    !s.dnd &&
    !state.hidden &&
    !isBusy(s.profile) &&
    s.receive &&
    !s.actions.some((a) => a.id === action.id);
  if (!taken) return undefined;
  return {
    snapshot: { ...s, actions: mergeInstantAction(s.actions, action, state.now) },
    seenLetterIds: state.seenLetterIds,
    acks: [action.id],
  };
}

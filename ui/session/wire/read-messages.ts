// The session window's wire boundary: each inbound message read into the form its handler
// works on. Records are normalised (see ./read-records.ts); a message that lacks the one member
// its handler cannot do without says so, and the handler ends there.
import type { Action, PairRequest, ReceiptPhase, SharedDay, Snapshot } from "../records";
import { ReceiptPhases } from "../records";
import { isObject } from "../../base/is-object";
import { flag, listOf, members, optionalFinite, optionalFlag, optionalListOf, optionalOneOf, optionalRecord, optionalText, textItem, type Raw } from "./read-fields";
import {
  readAction,
  readActions,
  readDays,
  readGame,
  readGarden,
  readPairRequest,
  readPaired,
  readPlace,
  readRoom,
} from "./read-records";
import { readProfile } from "../profile-reader";

// A state carries the session's flags and the pairing's records; `days` is a list even when
// the service sends none.
export type StateMessage = { type: "state"; days: SharedDay[] } & Pick<
  Snapshot,
  "dnd" | "receive" | "paired" | "profile" | "peerProfile" | "place" | "peerPlace" | "game" | "garden" | "room" | "peerOnline" | "peerAvailable"
>;

export interface LettersMessage {
  type: "letters.sync";
  // Absent when the message carries no list of letters.
  actions?: Action[];
  reads?: string[];
  replied: string[];
}

export interface ActionPushMessage {
  type: "action.received";
  // False when the push carries no action record at all.
  hasRecord: boolean;
  // Absent when the record is not one this client can show (no id, an unknown kind).
  action?: Action;
}

export type InboundMessage =
  | StateMessage
  | LettersMessage
  | ActionPushMessage
  | { type: "pair.code"; code?: string; expires?: number }
  | { type: "pair.pending"; request?: PairRequest; reason?: string }
  | { type: "pair.revoked" }
  | { type: "action.ack"; id?: string; phase?: ReceiptPhase }
  | { type: "unknown" };

export type WireMessage = { type: "transport.closed" } | { type: "result"; result: Raw } | InboundMessage;

export function readWireMessage(payload: unknown): WireMessage {
  if (!isObject(payload)) throw new TypeError("wire message is not an object");
  switch (payload.type) {
    case "transport.closed":
      return { type: "transport.closed" };
    case "result":
      return { type: "result", result: payload };
    case "state":
      return readState(payload);
    case "letters.sync":
      return {
        type: "letters.sync",
        actions: Array.isArray(payload.actions) ? readActions(payload.actions) : undefined,
        // A service may write "none" as null as well as leave the member out.
        reads: optionalListOf(payload.reads, textItem),
        replied: listOf(payload.replied, textItem),
      };
    case "pair.code":
      return { type: "pair.code", code: optionalText(payload.code), expires: optionalFinite(payload.expires) };
    case "pair.pending":
      return { type: "pair.pending", request: optionalRecord(payload.request, readPairRequest), reason: optionalText(payload.reason) };
    case "pair.revoked":
      return { type: "pair.revoked" };
    case "action.received":
      return {
        type: "action.received",
        hasRecord: isObject(payload.action),
        action: isObject(payload.action) ? readAction(payload.action) : undefined,
      };
    case "action.ack":
      return { type: "action.ack", id: optionalText(payload.id), phase: optionalOneOf(ReceiptPhases, payload.phase) };
    default:
      return { type: "unknown" };
  }
}

function readState(raw: Raw): StateMessage {
  return {
    type: "state",
    dnd: flag(raw.dnd, false),
    receive: flag(raw.receive, true),
    ...present("paired", optionalRecord(raw.paired, readPaired)),
    ...present("profile", optionalRecord(raw.profile, readProfile)),
    ...present("peerProfile", optionalRecord(raw.peerProfile, readProfile)),
    days: readDays(raw.days),
    ...present("place", optionalRecord(raw.place, readPlace)),
    ...present("peerPlace", optionalRecord(raw.peerPlace, readPlace)),
    ...present("game", optionalRecord(raw.game, readGame)),
    ...present("garden", optionalRecord(raw.garden, readGarden)),
    ...present("room", optionalRecord(raw.room, readRoom)),
    ...present("peerOnline", optionalFlag(raw.peerOnline)),
    ...present("peerAvailable", optionalFlag(raw.peerAvailable)),
  };
}

function present<K extends string, V>(key: K, value: V | undefined): { [P in K]?: V } {
  return (value === undefined ? {} : { [key]: value }) as { [P in K]?: V };
}

// The phase an accepted `action.send` result reports; a result without a known one counts as
// accepted.
export function readSendPhase(result: Raw): ReceiptPhase {
  const phase = optionalOneOf(ReceiptPhases, members(result).phase);
  return phase === undefined || phase === "sending" || phase === "failed" ? "accepted" : phase;
}

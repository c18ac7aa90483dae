// The pet window's tolerant reading of a published snapshot: only the fields the view uses, each
// checked where it is read. A record of the wrong shape is skipped or read as absent, never
// trusted, so no snapshot can break the window.
import { ActionKinds, type ActionKind } from "../session/action-kinds";
import { dayValue } from "../session/dates";
import { isBusy, type Game, type Profile } from "../session/records";
import { isObject } from "../base/is-object";
import { listOf, members, optionalFinite, optionalText, optionalRecord, type Raw } from "../session/wire/read-fields";
import { readGame } from "../session/wire/read-records";

export interface PetAction {
  id: string;
  kind: ActionKind;
  expires: number;
}

export interface PetDay {
  title: string;
  date: string;
  kind: string;
  annual: boolean;
  accepted: boolean;
}

// The game as the panel's rapport game reads it: the same record through the same reader.
export type PetGame = Game;

export interface PetSnapshot {
  connected: boolean;
  dnd: boolean;
  receive: boolean;
  // The user's own activity holds back instant interactions.
  busy: boolean;
  ownActivity: string | undefined;
  profile: Record<string, unknown> | undefined;
  peerProfile: Record<string, unknown> | undefined;
  pairedId: string | undefined;
  actions: PetAction[];
  // Missing: no letter has been read yet.
  reads: ReadonlySet<string> | undefined;
  game: PetGame | undefined;
  days: PetDay[];
  // The partner has invited the user to a task that waits for an answer.
  invitation: boolean;
  peerPlace: unknown;
  delivery: unknown;
  outbound: { kind: string } | undefined;
}

function readAction(value: unknown): PetAction | undefined {
  const a = members(value);
  const expires = optionalFinite(a.expires);
  if (typeof a.id !== "string" || expires === undefined) return undefined;
  if (!(ActionKinds as readonly unknown[]).includes(a.kind)) return undefined;
  return { id: a.id, kind: a.kind as ActionKind, expires };
}

// A calendar date that exists: "2026-02-30" is not one.
export function isDateText(value: unknown): value is string {
  if (typeof value !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(value)) return false;
  const ms = dayValue(value);
  return Number.isFinite(ms) && new Date(ms).toISOString().slice(0, 10) === value;
}

function readDay(value: unknown): PetDay | undefined {
  const d = members(value);
  if (!isDateText(d.date)) return undefined;
  return {
    title: optionalText(d.title) ?? "",
    date: d.date,
    kind: optionalText(d.kind) ?? "",
    annual: d.annual === true,
    accepted: d.accepted === true,
  };
}

function hasInvitation(room: unknown): boolean {
  const tasks = members(room).tasks;
  return Array.isArray(tasks) && tasks.some((task) => isObject(task) && task.mine === false && task.phase === "pending");
}

function readReads(value: unknown): ReadonlySet<string> | undefined {
  if (!Array.isArray(value)) return undefined;
  return new Set(value.filter((id): id is string => typeof id === "string"));
}

const asRecord = (raw: Raw): Raw => raw;

export function readPetSnapshot(value: unknown): PetSnapshot {
  const s = members(value);
  const profile = optionalRecord(s.profile, asRecord);
  const outbound = optionalRecord(s.outbound, asRecord);
  return {
    connected: s.connected === true,
    dnd: s.dnd === true,
    receive: s.receive !== false,
    busy: isBusy(profile as Profile | undefined),
    ownActivity: optionalText(profile?.activity),
    profile,
    peerProfile: optionalRecord(s.peerProfile, asRecord),
    pairedId: optionalText(members(s.paired).id),
    actions: listOf(s.actions, readAction),
    reads: readReads(s.reads),
    game: optionalRecord(s.game, readGame),
    days: listOf(s.days, readDay),
    invitation: hasInvitation(s.room),
    peerPlace: s.peerPlace,
    delivery: s.delivery,
    outbound: outbound && typeof outbound.kind === "string" ? { ...outbound, kind: outbound.kind } : undefined,
  };
}

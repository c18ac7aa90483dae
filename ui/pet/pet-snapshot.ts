// The pet window's tolerant reading of a published snapshot: only the fields the view uses, each
// checked where it is read. A record of the wrong shape is skipped or read as absent, never
// trusted, so no snapshot can break the window.
import { ActionKinds, type ActionKind } from "../session/action-kinds";
import { dayValue } from "../session/dates";
import { isBusy, type Profile } from "../session/records";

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

export interface PetGame {
  phase: string;
  isCreator: boolean;
}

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

type Fields = Record<string, unknown>;

function record(value: unknown): Fields | undefined {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Fields) : undefined;
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function readAction(value: unknown): PetAction | undefined {
  const a = record(value);
  if (!a || typeof a.id !== "string" || typeof a.expires !== "number" || !Number.isFinite(a.expires)) return undefined;
  if (!(ActionKinds as readonly unknown[]).includes(a.kind)) return undefined;
  return { id: a.id, kind: a.kind as ActionKind, expires: a.expires };
}

// A calendar date that exists: "2026-02-30" is not one.
export function isDateText(value: unknown): value is string {
  if (typeof value !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(value)) return false;
  const ms = dayValue(value);
  return Number.isFinite(ms) && new Date(ms).toISOString().slice(0, 10) === value;
}

function readDay(value: unknown): PetDay | undefined {
  const d = record(value);
  if (!d || !isDateText(d.date)) return undefined;
  return {
    title: text(d.title) ?? "",
    date: d.date,
    kind: text(d.kind) ?? "",
    annual: d.annual === true,
    accepted: d.accepted === true,
  };
}

function readGame(value: unknown): PetGame | undefined {
  const g = record(value);
  if (!g || typeof g.phase !== "string") return undefined;
  return { phase: g.phase, isCreator: g.isCreator === true };
}

function hasInvitation(room: unknown): boolean {
  return list(record(room)?.tasks).some((task) => {
    const t = record(task);
    return t !== undefined && t.mine === false && t.phase === "pending";
  });
}

function readReads(value: unknown): ReadonlySet<string> | undefined {
  if (!Array.isArray(value)) return undefined;
  return new Set(value.filter((id): id is string => typeof id === "string"));
}

function present<T>(value: T | undefined): value is T {
  return value !== undefined;
}

export function readPetSnapshot(value: unknown): PetSnapshot {
  const s = record(value) ?? {};
  const profile = record(s.profile);
  const outbound = record(s.outbound);
  return {
    connected: s.connected === true,
    dnd: s.dnd === true,
    receive: s.receive !== false,
    busy: isBusy(profile as Profile | undefined),
    ownActivity: text(profile?.activity),
    profile,
    peerProfile: record(s.peerProfile),
    pairedId: text(record(s.paired)?.id),
    actions: list(s.actions).map(readAction).filter(present),
    reads: readReads(s.reads),
    game: readGame(s.game),
    days: list(s.days).map(readDay).filter(present),
    invitation: hasInvitation(s.room),
    peerPlace: s.peerPlace,
    delivery: s.delivery,
    outbound: outbound && typeof outbound.kind === "string" ? { ...outbound, kind: outbound.kind } : undefined,
  };
}

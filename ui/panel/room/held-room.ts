// While the connection is away the session window clears the pairing's records from its
// snapshot until the next `state`. The room keeps showing what the pairing last had (the room
// itself, the shared days, the game and the places), with its controls disabled as they are
// whenever the session is not connected, so nothing typed or picked there is lost and the page
// keeps its height.
import { useMemo, useState } from "react";
import type { Snapshot } from "../../session/records";

export type HeldRecords = Pick<Snapshot, "room" | "days" | "game" | "place" | "peerPlace">;

const HELD_KEYS = ["room", "days", "game", "place", "peerPlace"] as const;

// What to hold after this snapshot: a connected snapshot replaces it, a disconnected one keeps it.
export function holdRecords(held: HeldRecords | undefined, s: Snapshot): HeldRecords | undefined {
  if (!s.connected) return held;
  if (held && HELD_KEYS.every((key) => held[key] === s[key])) return held;
  return { room: s.room, days: s.days, game: s.game, place: s.place, peerPlace: s.peerPlace };
}

// The snapshot as the room shows it: while not connected, the held records stand in.
export function heldView(s: Snapshot, held: HeldRecords | undefined): Snapshot {
  if (s.connected || !held) return s;
  const view: Snapshot = { ...s, days: held.days };
  for (const key of ["room", "game", "place", "peerPlace"] as const) {
    if (held[key] === undefined) delete view[key];
    else Object.assign(view, { [key]: held[key] });
  }
  return view;
}

// Holds the records of one pairing: the caller is keyed by the pairing, so a new one starts empty.
export function useHeldView(s: Snapshot): Snapshot {
  const [held, setHeld] = useState<HeldRecords | undefined>(() => holdRecords(undefined, s));
  const next = holdRecords(held, s);
  if (next !== held) setHeld(next);
  return useMemo(() => heldView(s, next), [s, next]);
}

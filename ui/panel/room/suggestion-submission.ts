// How a confirmed suggestion learns that it went through: the proposal it sent shows up as a
// new record of the user's own. Records that existed when it was confirmed never count, so a
// refused proposal is not taken for a submitted one.
import type { RoomMemory, SharedDay } from "../../session/records";

export const SUBMISSION_WAIT_MS = 10_000;

// What was sent, with the ids of the records that existed at that moment.
export type Submission =
  | { kind: "memory"; text: string; known: ReadonlySet<string> }
  | { kind: "day"; title: string; date: string; known: ReadonlySet<string> };

export function submissionArrived(
  sent: Submission,
  self: string,
  memories: readonly RoomMemory[],
  days: readonly SharedDay[],
): boolean {
  if (sent.kind === "memory") {
    return memories.some((m) => !sent.known.has(m.id) && m.creator === self && m.text === sent.text);
  }
  return days.some((d) => !sent.known.has(d.id) && d.creator === self && d.title === sent.title && d.date === sent.date);
}

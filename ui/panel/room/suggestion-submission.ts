// How a confirmed suggestion learns that it went through: the user's own record with what it sent
// is in the room. A record that was already there counts as well, since the service takes an
// identical proposal of one's own as a retry and stores nothing new.
import type { RoomMemory, SharedDay } from "../../session/records";

export const SUBMISSION_WAIT_MS = 10_000;

// What was sent.
export type Submission = { kind: "memory"; text: string } | { kind: "day"; title: string; date: string };

export function submissionArrived(
  sent: Submission,
  self: string,
  memories: readonly RoomMemory[],
  days: readonly SharedDay[],
): boolean {
  if (sent.kind === "memory") return memories.some((m) => m.creator === self && m.text === sent.text);
  return days.some((d) => d.creator === self && d.title === sent.title && d.date === sent.date);
}

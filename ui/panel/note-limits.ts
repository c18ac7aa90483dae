import { TextLimits } from "../tables/generated/text-limits";

// A note may hold 120 characters as a person counts them: code points, so an emoji outside
// the basic plane counts once though it takes two UTF-16 units.
export const NOTE_MAX_CODE_POINTS = TextLimits.noteCodePoints;

export function codePointCount(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

export function canSendNoteText(text: string): boolean {
  return text.trim() !== "" && codePointCount(text) <= NOTE_MAX_CODE_POINTS;
}

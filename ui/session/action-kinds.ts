// The 15 action kinds in their fixed order. Letters stay in the partner's mailbox until they
// expire or are deleted; the other kinds are instant actions played once.
export const ActionKinds = [
  "pat",
  "miss",
  "water",
  "meal",
  "rest",
  "night",
  "drawing",
  "card",
  "card_reply",
  "hug",
  "hug_back",
  "poke",
  "poke_back",
  "note",
  "note_reply",
] as const;

export type ActionKind = (typeof ActionKinds)[number];

export function isLetterKind(kind: unknown): boolean {
  return typeof kind === "string" && (kind.startsWith("note") || kind.startsWith("card") || kind === "drawing");
}

// The action kinds in their fixed order, from config/shared/protocol-words.json. Letters stay in
// the partner's mailbox until they expire or are deleted; the other kinds are instant actions
// played once.
import { ActionKinds, LetterKinds } from "../tables/generated/protocol-words";

export { ActionKinds };
export type ActionKind = (typeof ActionKinds)[number];
export type LetterKind = (typeof LetterKinds)[number];
export type InstantKind = Exclude<ActionKind, LetterKind>;

export function isLetterKind(kind: unknown): boolean {
  return (LetterKinds as readonly unknown[]).includes(kind);
}

// How many letters wait unread: the pet window's envelope and the panel's inbox count alike.
import { isLetterKind } from "./action-kinds";

// Letters whose ids are not yet read; every letter counts while nothing has been read.
export function unreadLetters(
  actions: readonly { id: string; kind: string }[],
  reads: ReadonlySet<string> | undefined,
): number {
  return actions.filter((a) => isLetterKind(a.kind) && !reads?.has(a.id)).length;
}

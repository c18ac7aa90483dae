// Whether anybody can see this window's motion, as the shell last said: other animated pictures
// of the page (the shared pet's frames) follow it as the figures do.
import { useSyncExternalStore } from "react";

let unseen = false;
const followers = new Set<() => void>();

export function setUnseen(next: boolean): void {
  if (next === unseen) return;
  unseen = next;
  for (const follow of [...followers]) follow();
}

function follow(listener: () => void): () => void {
  followers.add(listener);
  return () => followers.delete(listener);
}

/** True while the shell says nobody can see this window move. */
export function useUnseen(): boolean {
  return useSyncExternalStore(follow, () => unseen, () => false);
}

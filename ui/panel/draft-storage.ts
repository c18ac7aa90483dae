// Drafts of notes and drawings in the panel page's local storage. Storage may be missing,
// refused or full: every access is wrapped, and a failure reads as "nothing stored".
export type DraftKind = "note" | "drawing";

// Drafts of different service addresses, pairs and profiles never mix.
export function draftKey(kind: DraftKind, server: string, pairId: string, profile: string): string {
  return `${kind}:${server}:${pairId}:${profile}`;
}

export function readDraft(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

// True when the value was stored.
export function writeDraft(key: string, value: string): boolean {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeDraft(key: string): boolean {
  try {
    window.localStorage.removeItem(key);
    return true;
  } catch {
    return false;
  }
}

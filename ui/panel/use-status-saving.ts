// The status editor's "saving" flag: a request wait (./use-request-wait) that also ends, together
// with editing, on a snapshot whose own profile carries another `updated` than the one at the
// moment of sending, which means the service stored the new status.
import { useCallback, useRef } from "react";
import type { Snapshot } from "../session/records";
import { REQUEST_WAIT_FALLBACK_MS, useRequestWait } from "./use-request-wait";

export const SAVING_FALLBACK_MS = REQUEST_WAIT_FALLBACK_MS;

export interface StatusSaving {
  saving: boolean;
  // Starts saving around `request`.
  save(request: () => Promise<unknown>): void;
  end(): void;
}

export function useStatusSaving(s: Snapshot, onStored: () => void): StatusSaving {
  const wait = useRequestWait(s);
  const latest = useRef(s);
  latest.current = s;
  const stored = useRef(onStored);
  stored.current = onStored;
  const { start } = wait;

  const save = useCallback(
    (request: () => Promise<unknown>) => {
      const updated = latest.current.profile?.updated;
      start(request, { answered: (now) => now.profile !== undefined && now.profile.updated !== updated, onAnswered: () => stored.current() });
    },
    [start],
  );

  return { saving: wait.waiting, save, end: wait.end };
}

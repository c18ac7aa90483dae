// The status editor's "saving" flag around "profile.set". It lasts until the request shows its
// outcome: a snapshot whose own profile carries another `updated` than the one at the moment of
// sending (the service stored the new status: saving and editing both end), or an error published
// after the hand-over settled (even the same text as before). Unrelated publishes meanwhile leave
// it on; a refused hand-over, "收起" or the 10 s fallback end it as well.
import { useCallback, useRef } from "react";
import type { Snapshot } from "../session/records";
import { BUSY_FALLBACK_MS, useRequestBusy } from "./use-request-busy";

export const SAVING_FALLBACK_MS = BUSY_FALLBACK_MS;

export interface StatusSaving {
  saving: boolean;
  // Starts saving around `request`.
  save(request: () => Promise<unknown>): void;
  end(): void;
}

const publishesError = (s: Snapshot) => s.error !== undefined && s.error !== "";

export function useStatusSaving(s: Snapshot, onStored: () => void): StatusSaving {
  const { busy, run, end } = useRequestBusy(s);
  const latest = useRef(s);
  latest.current = s;
  const stored = useRef(onStored);
  stored.current = onStored;

  const save = useCallback(
    (request: () => Promise<unknown>) => {
      const updated = latest.current.profile?.updated;
      run(request, {
        arrived: (next) => next.profile !== undefined && next.profile.updated !== updated,
        onArrived: () => stored.current(),
        answeredBy: publishesError,
      });
    },
    [run],
  );

  return { saving: busy, save, end };
}

// The status editor's "saving" flag: the panel's busy state around "profile.set" (see
// ./use-request-busy). A snapshot whose own profile carries another `updated` than the one at the
// moment of sending means the service stored the new status: saving and editing both end.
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
      });
    },
    [run],
  );

  return { saving: busy, save, end };
}

// The status editor's "saving" flag. It ends on the first snapshot that arrives after the
// "profile.set" request settles (even when that snapshot repeats an earlier error text), at once
// when the request is refused, or after a 10 s fallback. A snapshot whose own profile carries
// another `updated` than the one at the moment of sending means the service stored the new
// status: saving and editing both end.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Snapshot } from "../session/records";

export const SAVING_FALLBACK_MS = 10_000;

interface Pending {
  // The profile's `updated` when the request left.
  updated: number | undefined;
  // The snapshot current when the request settled; the next one ends saving.
  settledWith?: Snapshot;
  timer: ReturnType<typeof setTimeout>;
}

export interface StatusSaving {
  saving: boolean;
  // Starts saving around `request`.
  save(request: () => Promise<unknown>): void;
  end(): void;
}

export function useStatusSaving(s: Snapshot, onStored: () => void): StatusSaving {
  const [saving, setSaving] = useState(false);
  const pending = useRef<Pending | undefined>(undefined);
  const latest = useRef(s);
  latest.current = s;
  const stored = useRef(onStored);
  stored.current = onStored;

  const end = useCallback(() => {
    if (pending.current) clearTimeout(pending.current.timer);
    pending.current = undefined;
    setSaving(false);
  }, []);
  useEffect(() => end, [end]);

  const save = useCallback(
    (request: () => Promise<unknown>) => {
      end();
      const mine: Pending = {
        updated: latest.current.profile?.updated,
        timer: setTimeout(() => pending.current === mine && end(), SAVING_FALLBACK_MS),
      };
      pending.current = mine;
      setSaving(true);
      let settled: Promise<unknown>;
      try {
        settled = request();
      } catch (error) {
        settled = Promise.reject(error);
      }
      settled.then(
        () => {
          if (pending.current === mine) mine.settledWith = latest.current;
        },
        () => pending.current === mine && end(),
      );
    },
    [end],
  );

  useEffect(() => {
    const p = pending.current;
    if (!p) return;
    if (s.profile && s.profile.updated !== p.updated) {
      end();
      stored.current();
    } else if (p.settledWith !== undefined && s !== p.settledWith) {
      end();
    }
  }, [s, end]);

  return { saving, save, end };
}

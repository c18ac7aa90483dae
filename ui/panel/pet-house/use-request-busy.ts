// The house's busy state around one request: it begins when a control sends and ends on the first
// snapshot that arrives after the hand-over settles (a snapshot that repeats the last error text
// counts too, as each publish is a new snapshot), at once when the hand-over fails, or after a
// 10 s fallback when no snapshot comes.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Snapshot } from "../../session/records";

export const BUSY_FALLBACK_MS = 10_000;

interface Pending {
  // The snapshot current when the hand-over settled; the next one ends the busy state.
  settledWith?: Snapshot;
  timer: ReturnType<typeof setTimeout>;
}

export interface RequestBusy {
  busy: boolean;
  run(request: () => Promise<unknown>): void;
}

export function useRequestBusy(s: Snapshot): RequestBusy {
  const [busy, setBusy] = useState(false);
  const pending = useRef<Pending | undefined>(undefined);
  const latest = useRef(s);
  latest.current = s;

  const end = useCallback(() => {
    if (pending.current) clearTimeout(pending.current.timer);
    pending.current = undefined;
    setBusy(false);
  }, []);
  useEffect(() => end, [end]);

  const run = useCallback(
    (request: () => Promise<unknown>) => {
      end();
      const mine: Pending = { timer: setTimeout(() => pending.current === mine && end(), BUSY_FALLBACK_MS) };
      pending.current = mine;
      setBusy(true);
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
    if (p?.settledWith !== undefined && s !== p.settledWith) end();
  }, [s, end]);

  return { busy, run };
}

// A block's busy state around one request it sends. It ends on the first snapshot that arrives
// after the hand-over to the session window settles (a snapshot that repeats the last error text
// counts too, as each publish is a new snapshot), at once when the hand-over fails, or after a
// 10 s fallback when no snapshot comes. A request may also name what its success looks like in a
// snapshot (`arrived`): such a snapshot ends the busy state whenever it comes, and `onArrived` runs.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Snapshot } from "../session/records";

export const BUSY_FALLBACK_MS = 10_000;

export interface BusyOutcome {
  arrived?: (s: Snapshot) => boolean;
  onArrived?: () => void;
}

interface Pending extends BusyOutcome {
  // The snapshot current when the hand-over settled; the next one ends the busy state.
  settledWith?: Snapshot;
  timer: ReturnType<typeof setTimeout>;
}

export interface RequestBusy {
  busy: boolean;
  run(request: () => Promise<unknown>, outcome?: BusyOutcome): void;
  end(): void;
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
    (request: () => Promise<unknown>, outcome: BusyOutcome = {}) => {
      end();
      const mine: Pending = { ...outcome, timer: setTimeout(() => pending.current === mine && end(), BUSY_FALLBACK_MS) };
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
    if (!p) return;
    if (p.arrived?.(s)) {
      end();
      p.onArrived?.();
    } else if (p.settledWith !== undefined && s !== p.settledWith) {
      end();
    }
  }, [s, end]);

  return { busy, run, end };
}

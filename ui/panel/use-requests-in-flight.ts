// Which of a block's requests are on their way, each under the name of the control that sent it,
// so only that control waits. A request stays in flight until a snapshot that follows the hand-over
// to the session window answers it (by default any snapshot: a publish that repeats the last error
// text counts too, as each publish is a new snapshot), at once when the hand-over fails, or after a
// 10 s fallback when no answer comes. A request may also name what its success looks like in a
// snapshot (`arrived`): such a snapshot ends it whenever it comes, and `onArrived` runs.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Snapshot } from "../session/records";

export const BUSY_FALLBACK_MS = 10_000;

export interface BusyOutcome {
  arrived?: (s: Snapshot) => boolean;
  onArrived?: () => void;
  // Which snapshots after the hand-over settled answer the request; any of them when not given.
  answeredBy?: (s: Snapshot) => boolean;
}

interface Pending extends BusyOutcome {
  // The snapshot current when the hand-over settled; only later ones can answer.
  settledWith?: Snapshot;
  timer: ReturnType<typeof setTimeout>;
}

export interface RequestsInFlight {
  inFlight(control: string): boolean;
  run(control: string, request: () => Promise<unknown>, outcome?: BusyOutcome): void;
  end(control: string): void;
}

export function useRequestsInFlight(s: Snapshot): RequestsInFlight {
  const pending = useRef(new Map<string, Pending>());
  const [controls, setControls] = useState<ReadonlySet<string>>(() => new Set());
  const latest = useRef(s);
  latest.current = s;

  const end = useCallback((control: string) => {
    const p = pending.current.get(control);
    if (!p) return;
    clearTimeout(p.timer);
    pending.current.delete(control);
    setControls(new Set(pending.current.keys()));
  }, []);

  useEffect(() => {
    const all = pending.current;
    return () => {
      for (const p of all.values()) clearTimeout(p.timer);
      all.clear();
    };
  }, []);

  const run = useCallback(
    (control: string, request: () => Promise<unknown>, outcome: BusyOutcome = {}) => {
      end(control);
      const mine: Pending = {
        ...outcome,
        timer: setTimeout(() => pending.current.get(control) === mine && end(control), BUSY_FALLBACK_MS),
      };
      pending.current.set(control, mine);
      setControls(new Set(pending.current.keys()));
      let settled: Promise<unknown>;
      try {
        settled = request();
      } catch (error) {
        settled = Promise.reject(error);
      }
      settled.then(
        () => {
          if (pending.current.get(control) === mine) mine.settledWith = latest.current;
        },
        () => pending.current.get(control) === mine && end(control),
      );
    },
    [end],
  );

  useEffect(() => {
    for (const [control, p] of [...pending.current]) {
      if (p.arrived?.(s)) {
        end(control);
        p.onArrived?.();
      } else if (p.settledWith !== undefined && s !== p.settledWith && (p.answeredBy?.(s) ?? true)) {
        end(control);
      }
    }
  }, [s, end]);

  const inFlight = useCallback((control: string) => controls.has(control), [controls]);
  return { inFlight, run, end };
}

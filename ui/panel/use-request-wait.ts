// The waiting state of a control that sent a request ("正在添加…", the game's busy buttons, the
// status editor's saving). The panel learns a request's outcome only from the snapshots that
// follow it, so the wait ends on the first snapshot that arrives after the hand-over settled,
// whatever that snapshot holds (a refusal whose text equals the last error still ends it); at
// once when the hand-over is refused; or after a fallback, when no snapshot ever comes.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Snapshot } from "../session/records";

export const REQUEST_WAIT_FALLBACK_MS = 10_000;

export interface WaitOptions {
  // A snapshot that shows the request's effect ends the wait even before the hand-over settled.
  answered?: (s: Snapshot) => boolean;
  onAnswered?: () => void;
}

interface Pending extends WaitOptions {
  // The snapshot current when the hand-over settled; the next one ends the wait.
  settledWith?: Snapshot;
  timer: ReturnType<typeof setTimeout>;
}

export interface RequestWait {
  waiting: boolean;
  // Starts waiting around `request`, replacing any wait in progress.
  start(request: () => Promise<unknown>, options?: WaitOptions): void;
  end(): void;
}

export function useRequestWait(s: Snapshot): RequestWait {
  const [waiting, setWaiting] = useState(false);
  const pending = useRef<Pending | undefined>(undefined);
  const latest = useRef(s);
  latest.current = s;

  const end = useCallback(() => {
    if (pending.current) clearTimeout(pending.current.timer);
    pending.current = undefined;
    setWaiting(false);
  }, []);
  useEffect(() => end, [end]);

  const start = useCallback(
    (request: () => Promise<unknown>, options: WaitOptions = {}) => {
      end();
      const mine: Pending = {
        ...options,
        timer: setTimeout(() => pending.current === mine && end(), REQUEST_WAIT_FALLBACK_MS),
      };
      pending.current = mine;
      setWaiting(true);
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
    if (p.answered?.(s)) {
      end();
      p.onAnswered?.();
    } else if (p.settledWith !== undefined && s !== p.settledWith) {
      end();
    }
  }, [s, end]);

  return { waiting, start, end };
}

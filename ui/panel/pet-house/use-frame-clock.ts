// The sprite's clock: the current time, refreshed every 120 ms while it runs. It runs only while
// `running` holds and the page is visible; otherwise it stands at the moment of its last refresh.
// Each change of `running`, of `refreshKey` (what running is made of) or of the page's visibility
// refreshes it from the current time.
import { useEffect, useState } from "react";

export const FRAME_TICK_MS = 120;

export function useFrameClock(running: boolean, refreshKey = ""): number {
  const [clock, setClock] = useState(() => Date.now());
  useEffect(() => {
    let ticker: ReturnType<typeof setInterval> | undefined;
    const stop = () => {
      if (ticker !== undefined) clearInterval(ticker);
      ticker = undefined;
    };
    const refresh = () => {
      stop();
      setClock(Date.now());
      if (running && document.visibilityState !== "hidden") ticker = setInterval(() => setClock(Date.now()), FRAME_TICK_MS);
    };
    refresh();
    document.addEventListener("visibilitychange", refresh);
    return () => {
      stop();
      document.removeEventListener("visibilitychange", refresh);
    };
  }, [running, refreshKey]);
  return clock;
}

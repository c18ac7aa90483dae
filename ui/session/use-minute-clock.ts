// A counter raised every minute: it only makes the view render again, so that time-bound texts
// (the weather remark, the day badge) follow the clock without a new snapshot.
import { useEffect, useState } from "react";

export const CLOCK_TICK_MS = 60_000;

export function useMinuteClock(): number {
  const [ticks, setTicks] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setTicks((n) => n + 1), CLOCK_TICK_MS);
    return () => clearInterval(timer);
  }, []);
  return ticks;
}

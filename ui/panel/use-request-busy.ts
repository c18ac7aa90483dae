// A block's busy state around the one request it sends at a time: the requests in flight (see
// ./use-requests-in-flight) under a single name, so a new request replaces the last one.
import { useCallback } from "react";
import type { Snapshot } from "../session/records";
import { useRequestsInFlight, type BusyOutcome } from "./use-requests-in-flight";

export { BUSY_FALLBACK_MS, type BusyOutcome } from "./use-requests-in-flight";

const ONLY = "request";

export interface RequestBusy {
  busy: boolean;
  run(request: () => Promise<unknown>, outcome?: BusyOutcome): void;
  end(): void;
}

export function useRequestBusy(s: Snapshot): RequestBusy {
  const requests = useRequestsInFlight(s);
  const { run: runNamed, end: endNamed } = requests;
  const run = useCallback((request: () => Promise<unknown>, outcome?: BusyOutcome) => runNamed(ONLY, request, outcome), [runNamed]);
  const end = useCallback(() => endNamed(ONLY), [endNamed]);
  return { busy: requests.inFlight(ONLY), run, end };
}

// Following the receipt of a letter just sent (a note or a drawing) until it settles.
import { useEffect, useRef } from "react";
import { ownLookup } from "../session/own-lookup";
import type { ReceiptPhase, Uuid } from "../session/records";

export type Settlement = "delivered" | "undelivered";

// Phases that show the letter reached the service or beyond: its draft may go.
export const DeliveredPhases: ReadonlySet<ReceiptPhase> = new Set<ReceiptPhase>(["stored", "accepted", "received", "shown"]);

// Any phase but "sending" ends the wait. An entry that vanishes after it was seen (the session
// window's receipts were reset) ends it too, as not delivered: nothing would ever answer it.
export function settlement(phase: string | undefined, seenBefore: boolean): Settlement | undefined {
  if (phase === undefined) return seenBefore ? "undelivered" : undefined;
  if (phase === "sending") return undefined;
  return DeliveredPhases.has(phase as ReceiptPhase) ? "delivered" : "undelivered";
}

// Calls `onSettle` once when the receipt of `pendingId` settles. The caller clears its pending
// id in `onSettle`; a new id starts a new watch.
export function usePendingReceipt(
  receipts: Record<Uuid, ReceiptPhase>,
  pendingId: Uuid | undefined,
  onSettle: (outcome: Settlement) => void,
): void {
  const settle = useRef(onSettle);
  settle.current = onSettle;
  const seen = useRef<{ id: Uuid | undefined; seen: boolean }>({ id: undefined, seen: false });

  useEffect(() => {
    if (pendingId === undefined) return;
    if (seen.current.id !== pendingId) seen.current = { id: pendingId, seen: false };
    const phase = ownLookup(receipts, pendingId);
    const outcome = settlement(phase, seen.current.seen);
    if (phase !== undefined) seen.current.seen = true;
    if (outcome) settle.current(outcome);
  }, [receipts, pendingId]);
}

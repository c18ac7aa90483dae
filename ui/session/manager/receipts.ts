// The receipts of the actions this window sent: a phase per id, and the order of sending,
// of which only the last 40 are kept.
import type { ReceiptPhase, Snapshot } from "../records";

export const RECEIPT_CAP = 40;

// Receipts are keyed by ids chosen elsewhere; defining the member keeps an id such as
// "__proto__" an ordinary entry.
export function setReceipt(s: Snapshot, id: string, phase: ReceiptPhase): void {
  Object.defineProperty(s.receipts, id, { value: phase, enumerable: true, writable: true, configurable: true });
}

// Sets the receipt of an id and moves the id to the end of the order; the receipts of ids cut
// from the front of the order go with them.
export function placeReceipt(s: Snapshot, id: string, phase: ReceiptPhase): void {
  setReceipt(s, id, phase);
  s.receiptOrder = [...s.receiptOrder.filter((held) => held !== id), id];
  if (s.receiptOrder.length <= RECEIPT_CAP) return;
  const cut = s.receiptOrder.slice(0, s.receiptOrder.length - RECEIPT_CAP);
  for (const old of cut) delete s.receipts[old];
  s.receiptOrder = s.receiptOrder.slice(-RECEIPT_CAP);
}

// Marks a send failed. A reset may have cleared the receipts while the send waited: the id is
// then put back, so the failure shows.
export function markFailed(s: Snapshot, id: string): void {
  if (s.receiptOrder.includes(id)) setReceipt(s, id, "failed");
  else placeReceipt(s, id, "failed");
}

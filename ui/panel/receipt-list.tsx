// What became of the letters and actions I sent: the newest receipt in the summary, the last
// five when opened.
import type { Snapshot } from "../session/records";
import { receiptLabel, receiptList } from "./receipts";

export const RECEIPTS_SHOWN = 5;

export function ReceiptList({ s }: { s: Snapshot }) {
  const lines = receiptList(s);
  const newest = lines[lines.length - 1];
  if (!newest) return null;
  const shown = lines.slice(-RECEIPTS_SHOWN).reverse();
  return (
    <details className="receipts" id="receipts">
      <summary>发送状态 · {receiptLabel(newest.phase)}</summary>
      {shown.map((line) => (
        <p key={line.id} className="receipt-line">
          {line.id.slice(0, 8)} · {receiptLabel(line.phase)}
        </p>
      ))}
    </details>
  );
}

// Send receipts: the words for each phase, and which phases settle a pending letter.
import { ownLookup } from "../session/own-lookup";
import type { ReceiptPhase, Snapshot, Uuid } from "../session/records";

export const ReceiptPhaseLabels: Readonly<Record<ReceiptPhase, string>> = Object.freeze({
  stored: "已存入对方信箱（最多 7 天）",
  sending: "发送中",
  accepted: "服务端已接受",
  received: "对端应用已接收",
  shown: "已展示（不代表已读）",
  failed: "失败 / 未确认，未自动重发",
});

export interface ReceiptLine {
  id: Uuid;
  phase: ReceiptPhase;
}

// The ids of `receiptOrder`, in order sent, that have a receipt, each with its phase.
export function receiptList(s: Pick<Snapshot, "receipts" | "receiptOrder">): ReceiptLine[] {
  const lines: ReceiptLine[] = [];
  for (const id of s.receiptOrder) {
    const phase = ownLookup(s.receipts, id);
    if (phase !== undefined) lines.push({ id, phase });
  }
  return lines;
}

// A phase the table lacks is shown as it came rather than hidden.
export function receiptLabel(phase: string): string {
  return ownLookup(ReceiptPhaseLabels, phase) ?? phase;
}

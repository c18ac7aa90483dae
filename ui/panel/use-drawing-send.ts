// Sending the board's drawing as a letter: one at a time, and once its receipt shows it
// delivered, the board empties if it still holds that very drawing.
import { useMemo, useState } from "react";
import type { Drawing, Snapshot } from "../session/records";
import { DrawingSchema, type SessionCommand } from "../session/schemas";
import { randomUuid } from "../session/uuid";
import { emptyDrawing } from "./drawing-rules";
import { usePendingReceipt, type Settlement } from "./pending-receipt";
import type { DrawingBoardState } from "./use-drawing-board";

interface Sent {
  id: string;
  drawing: Drawing;
}

export function useDrawingSend(s: Snapshot, send: (command: SessionCommand) => Promise<unknown>, { drawing, current, change }: DrawingBoardState) {
  const [sent, setSent] = useState<Sent | null>(null);

  usePendingReceipt(s.receipts, sent?.id, (outcome: Settlement) => {
    // Only the very drawing that went out is emptied; anything else on the board stays.
    if (outcome === "delivered" && sent && current.current === sent.drawing) change(emptyDrawing());
    setSent(null);
  });

  const sendable = useMemo(() => DrawingSchema.safeParse(drawing).success, [drawing]);
  const sending = sent !== null;

  const onSend = () => {
    const outgoing = current.current;
    if (sending || !DrawingSchema.safeParse(outgoing).success) return;
    const id = randomUuid();
    setSent({ id, drawing: outgoing });
    send({ op: "action.send", id, kind: "drawing", drawing: outgoing }).catch(() => {
      setSent((pending) => (pending?.id === id ? null : pending));
    });
  };

  return { sending, sendable, onSend };
}

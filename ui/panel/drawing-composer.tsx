// The drawing tab of the compose card: a board for freehand strokes, its tools, the draft kept
// on this computer and the send button.
import { useEffect, useMemo, useRef, useState, type PointerEvent } from "react";
import type { Drawing, Snapshot } from "../session/records";
import { DrawingSchema, type SessionCommand } from "../session/schemas";
import { randomUuid } from "../session/uuid";
import { loadDrawingDraft, saveDrawingDraft } from "./drawing-draft";
import { DRAWING_VIEW_BOX, DrawingStrokes } from "./drawing-paper";
import {
  BrushColours,
  BrushWidths,
  DEFAULT_COLOUR,
  DEFAULT_WIDTH,
  emptyDrawing,
  extendStroke,
  mapPoint,
  startStroke,
  type Step,
  type StrokeColour,
  type StrokeWidth,
} from "./drawing-rules";
import { usePendingReceipt, type Settlement } from "./pending-receipt";
import "./drawing.css";

export const DRAFT_SAVE_FAILED = "草稿保存失败，请勿关闭画板";

export interface DrawingComposerProps {
  s: Snapshot;
  send: (command: SessionCommand) => Promise<unknown>;
  // Where the draft lives: one per service address, pair and profile.
  storageKey: string;
}

// Another key (a new service address, pair or profile) starts a fresh board with that key's
// draft, and a drawing still waiting for its receipt under the old key stops waiting; its
// draft stays under the old key.
export function DrawingComposer(props: DrawingComposerProps) {
  return <Composer key={props.storageKey} {...props} />;
}

interface Sent {
  id: string;
  drawing: Drawing;
}

function Composer({ s, send, storageKey }: DrawingComposerProps) {
  const [drawing, setDrawing] = useState(() => loadDrawingDraft(storageKey));
  // Pointer events can outrun rendering; the latest drawing is read from here.
  const current = useRef(drawing);
  const [colour, setColour] = useState<StrokeColour>(DEFAULT_COLOUR);
  const [width, setWidth] = useState<StrokeWidth>(DEFAULT_WIDTH);
  const [eraser, setEraser] = useState(false);
  const [sent, setSent] = useState<Sent | null>(null);
  const [message, setMessage] = useState("");
  const activePointer = useRef<number | null>(null);

  const change = (next: Drawing) => {
    current.current = next;
    setDrawing(next);
  };

  useEffect(() => {
    if (!saveDrawingDraft(storageKey, drawing)) setMessage(DRAFT_SAVE_FAILED);
  }, [storageKey, drawing]);

  usePendingReceipt(s.receipts, sent?.id, (outcome: Settlement) => {
    // Only the very drawing that went out is emptied; anything else on the board stays.
    if (outcome === "delivered" && sent && current.current === sent.drawing) change(emptyDrawing());
    setSent(null);
  });

  const sendable = useMemo(() => DrawingSchema.safeParse(drawing).success, [drawing]);
  const sending = sent !== null;
  const hasStrokes = drawing.strokes.length > 0;

  const apply = (step: Step) => {
    if ("refused" in step) setMessage(step.refused);
    else change(step.drawing);
  };

  const onPointerDown = (event: PointerEvent<SVGSVGElement>) => {
    if (sending || activePointer.current !== null || event.button !== 0) return;
    const board = event.currentTarget;
    const point = mapPoint(event.clientX, event.clientY, board.getBoundingClientRect());
    const step = startStroke(current.current, point, { colour, width, eraser });
    if ("drawing" in step) {
      event.preventDefault();
      try {
        board.setPointerCapture(event.pointerId);
      } catch {
        // a pointer that is already gone; its stroke still counts
      }
      activePointer.current = event.pointerId;
    }
    apply(step);
  };

  const onPointerMove = (event: PointerEvent<SVGSVGElement>) => {
    if (event.pointerId !== activePointer.current) return;
    const point = mapPoint(event.clientX, event.clientY, event.currentTarget.getBoundingClientRect());
    const step = extendStroke(current.current, point);
    if (step) apply(step);
  };

  const onPointerEnd = (event: PointerEvent<SVGSVGElement>) => {
    if (event.pointerId === activePointer.current) activePointer.current = null;
  };

  const onSend = () => {
    const outgoing = current.current;
    if (sending || !DrawingSchema.safeParse(outgoing).success) return;
    const id = randomUuid();
    setSent({ id, drawing: outgoing });
    send({ op: "action.send", id, kind: "drawing", drawing: outgoing }).catch(() => {
      setSent((pending) => (pending?.id === id ? null : pending));
    });
  };

  return (
    <div className="drawing-composer">
      <div className="brushes" role="group" aria-label="画笔工具">
        {BrushColours.map((c) => (
          <button
            key={c}
            type="button"
            className="swatch"
            style={{ background: c }}
            aria-label={`画笔颜色 ${c}`}
            aria-pressed={!eraser && colour === c}
            onClick={() => {
              setColour(c);
              setEraser(false);
            }}
          />
        ))}
        <select
          aria-label="画笔粗细"
          value={width}
          onChange={(event) => {
            const chosen = BrushWidths.find((w) => String(w.width) === event.target.value);
            if (chosen) setWidth(chosen.width);
          }}
        >
          {BrushWidths.map((w) => (
            <option key={w.width} value={w.width}>
              {w.label}
            </option>
          ))}
        </select>
        <button type="button" aria-pressed={eraser} onClick={() => setEraser((on) => !on)}>
          橡皮
        </button>
        <button type="button" disabled={!hasStrokes || sending} onClick={() => change({ strokes: current.current.strokes.slice(0, -1) })}>
          撤销
        </button>
        <button
          type="button"
          disabled={!hasStrokes || sending}
          onClick={() => {
            change(emptyDrawing());
            setMessage("");
          }}
        >
          清空
        </button>
      </div>
      <svg
        className="drawing-board"
        viewBox={DRAWING_VIEW_BOX}
        role="img"
        aria-label="绘画画板"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
        onLostPointerCapture={onPointerEnd}
      >
        <DrawingStrokes drawing={drawing} />
        {hasStrokes ? null : (
          <text x={256} y={202} textAnchor="middle" fill="#b5a397" fontSize={16} pointerEvents="none">
            随手画一点，寄给想念的人
          </text>
        )}
      </svg>
      {message ? (
        <p className="muted drawing-message" role="status">
          {message}
        </p>
      ) : null}
      <div className="compose-footer">
        <span className="muted">草稿保存在这台电脑 · 发送前可在画板预览</span>
        <button type="button" className="primary" disabled={!s.connected || !s.paired || sending || !sendable} onClick={onSend}>
          {sending ? "正在寄出…" : "寄出这张画 ↗"}
        </button>
      </div>
    </div>
  );
}

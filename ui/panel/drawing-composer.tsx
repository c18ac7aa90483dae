// The drawing tab of the compose card: a board for freehand strokes, its tools, the draft kept
// on this computer and the send button.
import { useState } from "react";
import type { Snapshot } from "../session/records";
import type { SessionCommand } from "../session/schemas";
import { DRAWING_VIEW_BOX, DrawingStrokes } from "./drawing-paper";
import { DrawingTools } from "./drawing-tools";
import { DEFAULT_COLOUR, DEFAULT_WIDTH, emptyDrawing, type StrokeColour, type StrokeWidth } from "./drawing-rules";
import { useDrawingBoard } from "./use-drawing-board";
import { useDrawingSend } from "./use-drawing-send";
import { useStrokePointer } from "./use-stroke-pointer";
import "./drawing.css";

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

function Composer({ s, send, storageKey }: DrawingComposerProps) {
  const board = useDrawingBoard(storageKey);
  const { drawing, current, change, message, setMessage } = board;
  const [colour, setColour] = useState<StrokeColour>(DEFAULT_COLOUR);
  const [width, setWidth] = useState<StrokeWidth>(DEFAULT_WIDTH);
  const [eraser, setEraser] = useState(false);
  const { sending, sendable, onSend } = useDrawingSend(s, send, board);
  const pointer = useStrokePointer(board, { colour, width, eraser }, sending);
  const hasStrokes = drawing.strokes.length > 0;

  return (
    <div className="drawing-composer">
      <DrawingTools
        brush={{ colour, width, eraser }}
        onColour={(c) => {
          setColour(c);
          setEraser(false);
        }}
        onWidth={setWidth}
        onEraser={() => setEraser((on) => !on)}
        canChange={hasStrokes && !sending}
        onUndo={() => change({ strokes: current.current.strokes.slice(0, -1) })}
        onClear={() => {
          change(emptyDrawing());
          setMessage("");
        }}
      />
      <svg
        className="drawing-board"
        viewBox={DRAWING_VIEW_BOX}
        role="img"
        aria-label="绘画画板"
        {...pointer}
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

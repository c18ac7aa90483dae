// The drawing on the composer's board: kept as a draft under its storage key after every
// change, with the one message the board shows (a refused stroke, a draft that could not be kept).
import { useEffect, useRef, useState } from "react";
import type { Drawing } from "../session/records";
import { loadDrawingDraft, saveDrawingDraft } from "./drawing-draft";
import type { Step } from "./drawing-rules";

export const DRAFT_SAVE_FAILED = "草稿保存失败，请勿关闭画板";

export function useDrawingBoard(storageKey: string) {
  const [drawing, setDrawing] = useState(() => loadDrawingDraft(storageKey));
  // Pointer events can outrun rendering; the latest drawing is read from here.
  const current = useRef(drawing);
  const [message, setMessage] = useState("");

  const change = (next: Drawing) => {
    current.current = next;
    setDrawing(next);
  };

  // A step of the drawing rules: the next drawing, or the reason it was refused.
  const apply = (step: Step) => {
    if ("refused" in step) setMessage(step.refused);
    else change(step.drawing);
  };

  useEffect(() => {
    if (!saveDrawingDraft(storageKey, drawing)) setMessage(DRAFT_SAVE_FAILED);
  }, [storageKey, drawing]);

  return { drawing, current, change, apply, message, setMessage };
}

export type DrawingBoardState = ReturnType<typeof useDrawingBoard>;

// The drawing draft in the panel page's local storage. Storage may be missing, full or refused
// by the page's settings: a draft that cannot be read starts an empty board, and a failed
// write is reported to the caller instead of thrown.
import type { Drawing } from "../session/records";
import { DrawingSchema } from "../session/schemas";
import { readDraft, removeDraft, writeDraft } from "./draft-storage";
import { emptyDrawing } from "./drawing-rules";

export function loadDrawingDraft(key: string): Drawing {
  const text = readDraft(key);
  if (text === null) return emptyDrawing();
  try {
    const checked = DrawingSchema.safeParse(JSON.parse(text));
    return checked.success ? (checked.data as Drawing) : emptyDrawing();
  } catch {
    return emptyDrawing();
  }
}

// Keeps a drawing with strokes and forgets an empty one; false when storage refused.
export function saveDrawingDraft(key: string, drawing: Drawing): boolean {
  return drawing.strokes.length > 0 ? writeDraft(key, JSON.stringify(drawing)) : removeDraft(key);
}

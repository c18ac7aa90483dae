// A received drawing, read-only. The drawing comes from the partner through the relay service,
// so it is checked before it is drawn: one of the wrong shape shows a placeholder instead.
import { useMemo } from "react";
import type { Drawing } from "../session/records";
import { DrawingSchema } from "../session/schemas";
import { DRAWING_VIEW_BOX, DrawingStrokes } from "./drawing-paper";
import "./drawing.css";

export const BROKEN_DRAWING = "这幅小画的内容无法识别，暂时不能显示";

export function DrawingView({ drawing }: { drawing: unknown }) {
  const checked = useMemo(() => DrawingSchema.safeParse(drawing), [drawing]);
  if (!checked.success) {
    return (
      <p className="drawing-broken" role="note">
        {BROKEN_DRAWING}
      </p>
    );
  }
  return (
    <svg className="drawing-view" viewBox={DRAWING_VIEW_BOX} role="img" aria-label="手绘小纸条">
      <DrawingStrokes drawing={checked.data as Drawing} />
    </svg>
  );
}

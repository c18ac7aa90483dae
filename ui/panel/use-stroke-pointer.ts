// Strokes drawn with one pointer at a time: the first button starts a stroke where it presses,
// moving extends it, and the stroke ends when the pointer lifts, is cancelled or is lost.
import { useRef, type PointerEvent } from "react";
import { extendStroke, mapPoint, startStroke, type Brush } from "./drawing-rules";
import type { DrawingBoardState } from "./use-drawing-board";

export function useStrokePointer({ current, apply }: DrawingBoardState, brush: Brush, sending: boolean) {
  const activePointer = useRef<number | null>(null);

  const onPointerDown = (event: PointerEvent<SVGSVGElement>) => {
    if (sending || activePointer.current !== null || event.button !== 0) return;
    const board = event.currentTarget;
    const point = mapPoint(event.clientX, event.clientY, board.getBoundingClientRect());
    const step = startStroke(current.current, point, brush);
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

  return { onPointerDown, onPointerMove, onPointerUp: onPointerEnd, onPointerCancel: onPointerEnd, onLostPointerCapture: onPointerEnd };
}

// One drawing on its paper, the same for the board and for the partner's view, so that what
// the sender sees is what the partner sees.
import { memo } from "react";
import { DRAWING_HEIGHT, DRAWING_WIDTH, type Drawing, type Stroke } from "../session/records";
import { PAPER_COLOUR } from "./drawing-rules";

// A one-point stroke is drawn to a point a hair to its right, so its round cap shows a dot.
function polylinePoints(stroke: Stroke): string {
  const points = stroke.points.length === 1 ? [stroke.points[0]!, [stroke.points[0]![0] + 0.01, stroke.points[0]![1]]] : stroke.points;
  return points.map(([x, y]) => `${x},${y}`).join(" ");
}

// Strokes are never changed in place, so only the stroke being drawn is laid out again.
const StrokeLine = memo(function StrokeLine({ stroke }: { stroke: Stroke }) {
  return (
    <polyline
      points={polylinePoints(stroke)}
      fill="none"
      stroke={stroke.color}
      strokeWidth={stroke.width}
      strokeLinecap="round"
      strokeLinejoin="round"
    />
  );
});

export function DrawingStrokes({ drawing }: { drawing: Drawing }) {
  return (
    <>
      <rect width={DRAWING_WIDTH} height={DRAWING_HEIGHT} fill={PAPER_COLOUR} />
      {drawing.strokes.map((stroke, index) => (
        <StrokeLine key={index} stroke={stroke} />
      ))}
    </>
  );
}

export const DRAWING_VIEW_BOX = `0 0 ${DRAWING_WIDTH} ${DRAWING_HEIGHT}`;


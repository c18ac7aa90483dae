// What a pointer may add to a drawing while it is being composed. The send check is
// DrawingSchema; these rules keep the board itself inside the same limits as the user draws.
import { DRAWING_HEIGHT, DRAWING_WIDTH, StrokeColors, type Drawing, type Stroke } from "../session/records";
import { DRAWING_MAX_POINTS, DRAWING_MAX_STROKE_POINTS, DRAWING_MAX_STROKES } from "../session/schemas";

export type StrokeColour = Stroke["color"];
export type StrokeWidth = Stroke["width"];
export type Point = [number, number];

// The paper; the eraser paints with it, so it is never offered as a brush.
export const PAPER_COLOUR: StrokeColour = "#fffaf3";
export const BrushColours: readonly StrokeColour[] = StrokeColors.filter((c) => c !== PAPER_COLOUR);
export const DEFAULT_COLOUR: StrokeColour = "#604c47";

export const BrushWidths: ReadonlyArray<{ label: string; width: StrokeWidth }> = [
  { label: "细笔", width: 3 },
  { label: "中笔", width: 7 },
  { label: "粗笔", width: 14 },
];
export const DEFAULT_WIDTH: StrokeWidth = 7;
export const ERASER_WIDTH: StrokeWidth = 28;

// Moves shorter than this (in board units) add no point.
const MIN_STEP = 2;

export const DRAWING_FULL = "这张画已经很丰富啦，请撤销部分笔画或清空后再画";
export const STROKE_FULL = "笔画已达到上限，可以撤销或发送这张画";

export const emptyDrawing = (): Drawing => ({ strokes: [] });

export function pointTotal(drawing: Drawing): number {
  return drawing.strokes.reduce((sum, stroke) => sum + stroke.points.length, 0);
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

function clampRound(value: number, max: number): number {
  if (!Number.isFinite(value)) return 0;
  return Math.round(Math.min(max, Math.max(0, value)));
}

// A pointer position on screen as whole board units inside the board.
export function mapPoint(clientX: number, clientY: number, box: Box): Point {
  return [
    clampRound(((clientX - box.left) / box.width) * DRAWING_WIDTH, DRAWING_WIDTH),
    clampRound(((clientY - box.top) / box.height) * DRAWING_HEIGHT, DRAWING_HEIGHT),
  ];
}

export interface Brush {
  colour: StrokeColour;
  width: StrokeWidth;
  eraser: boolean;
}

// The outcome of a pointer step: a new drawing, or a refusal with the message to show.
export type Step = { drawing: Drawing } | { refused: string };

export function startStroke(drawing: Drawing, point: Point, brush: Brush): Step {
  if (drawing.strokes.length >= DRAWING_MAX_STROKES || pointTotal(drawing) >= DRAWING_MAX_POINTS) {
    return { refused: DRAWING_FULL };
  }
  const stroke: Stroke = {
    color: brush.eraser ? PAPER_COLOUR : brush.colour,
    width: brush.eraser ? ERASER_WIDTH : brush.width,
    points: [point],
  };
  return { drawing: { strokes: [...drawing.strokes, stroke] } };
}

// Null when the move is ignored: too short, or with no stroke to extend.
export function extendStroke(drawing: Drawing, point: Point): Step | null {
  const last = drawing.strokes.at(-1);
  const previous = last?.points.at(-1);
  if (!last || !previous) return null;
  if (Math.hypot(point[0] - previous[0], point[1] - previous[1]) < MIN_STEP) return null;
  if (last.points.length >= DRAWING_MAX_STROKE_POINTS || pointTotal(drawing) >= DRAWING_MAX_POINTS) {
    return { refused: STROKE_FULL };
  }
  const stroke: Stroke = { ...last, points: [...last.points, point] };
  return { drawing: { strokes: [...drawing.strokes.slice(0, -1), stroke] } };
}

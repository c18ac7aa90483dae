// Where an animated figure part reaches, for the pacer's "has it visibly moved a pixel yet". The
// picture of a flat-coloured shape changes only where its outline moves across itself: the
// cloud's round top sliding sideways in a turn about its feet draws the same picture, while its
// sides move across. So an SVG part is measured by its shapes' own outlines, each point with its
// edge's direction, and by the points where an outline ends or turns sharply, whose every move
// shows. Other parts (a sprite's bitmap) change anywhere in their box: its corners count whole.
import type { Reach } from "./picture-times";

type Point = readonly [number, number];

// Outline points this far apart (in the part's units) follow its curves within a hair.
const OUTLINE_SPACING = 2;
// Even a small shape (an eye) is read at this many points, so its normals are close together.
const MIN_POINTS_PER_SHAPE = 24;
const MAX_POINTS_PER_SHAPE = 400;
// An outline turning more than this between neighbouring points has a corner there.
const CORNER_TURN = Math.cos((35 * Math.PI) / 180);
// Neighbouring points further apart than this many spacings lie on different subpaths.
const SUBPATH_BREAK = 3;

/** A part's outline in its own units: corners and edge points with normals, as `Reach` takes them. */
export interface Outline {
  corners: Point[];
  edges: number[];
}

/** Sorts the points of one outline, in drawing order, into corners and edge points: a point is
 *  an edge point when the outline runs on smoothly on both sides of it; the ends of an open
 *  outline, sharp turns and jumps between subpaths are corners. */
export function readOutline(points: readonly Point[], closed: boolean, spacing: number, into: Outline): void {
  const count = points.length;
  const chord = (from: number, to: number): Point | undefined => {
    if (from < 0 || to >= count) return undefined;
    const dx = points[to]![0] - points[from]![0];
    const dy = points[to]![1] - points[from]![1];
    const length = Math.hypot(dx, dy);
    if (length === 0 || length > SUBPATH_BREAK * spacing) return undefined;
    return [dx / length, dy / length];
  };
  for (let i = 0; i < count; i += 1) {
    const before = closed && i === 0 ? chord(count - 2, count - 1) : chord(i - 1, i);
    const after = closed && i === count - 1 ? chord(0, 1) : chord(i, i + 1);
    const [x, y] = points[i]!;
    if (!before || !after || before[0] * after[0] + before[1] * after[1] < CORNER_TURN) {
      into.corners.push([x, y]);
      continue;
    }
    // The outline's direction here: between its neighbouring stretches' (exact on a circle).
    const [tx, ty] = [before[0] + after[0], before[1] + after[1]];
    const length = Math.hypot(tx, ty);
    into.edges.push(x, y, -ty / length, tx / length);
  }
}

function boxCorners(x: number, y: number, width: number, height: number): Point[] {
  return [
    [x, y],
    [x + width, y],
    [x, y + height],
    [x + width, y + height],
  ];
}

// Every drawn outline of an SVG part's shapes, in the part's own units (its own transform left
// out), and the widest stroke's half; undefined when the part is not laid out.
function outlineOf(part: SVGGraphicsElement, view: Window): (Outline & { margin: number }) | undefined {
  const partMatrix = part.getCTM();
  if (!partMatrix) return undefined;
  const toPart = partMatrix.inverse();
  const outline: Outline = { corners: [], edges: [] };
  let margin = 0;
  for (const shape of [part, ...Array.from(part.querySelectorAll("*"))] as SVGGraphicsElement[]) {
    if (typeof shape.getCTM !== "function") continue;
    const matrix = shape.getCTM();
    if (!matrix) continue;
    const local = toPart.multiply(matrix);
    const place = (x: number, y: number): Point => [local.a * x + local.c * y + local.e, local.b * x + local.d * y + local.f];
    const geometry = shape as SVGGeometryElement;
    if (typeof geometry.getTotalLength === "function" && typeof geometry.getPointAtLength === "function") {
      const length = geometry.getTotalLength();
      const count = Math.min(MAX_POINTS_PER_SHAPE, Math.max(MIN_POINTS_PER_SHAPE, Math.ceil(length / OUTLINE_SPACING)));
      const points: Point[] = [];
      for (let i = 0; i <= count; i += 1) {
        const point = geometry.getPointAtLength((length * i) / count);
        points.push(place(point.x, point.y));
      }
      const [first, last] = [points[0]!, points[count]!];
      const closed = Math.hypot(first[0] - last[0], first[1] - last[1]) < 1e-3;
      const scale = Math.hypot(local.a, local.b);
      readOutline(points, closed, (length / count) * scale, outline);
      const style = view.getComputedStyle(shape);
      if (style.stroke !== "none") margin = Math.max(margin, ((Number.parseFloat(style.strokeWidth) || 0) / 2) * scale);
    } else if (shape !== part && typeof shape.getBBox === "function" && shape.localName !== "g") {
      // Text, images and uses: their box.
      const box = shape.getBBox();
      for (const [x, y] of boxCorners(box.x, box.y, box.width, box.height)) outline.corners.push(place(x, y));
    }
  }
  return outline.corners.length + outline.edges.length > 0 ? { ...outline, margin } : undefined;
}

// Reading an outline walks every shape point by point (tens of milliseconds for the cloud), and
// a figure's loops are planned again whenever a gesture ends. The outline depends only on the
// part's shapes and the classes its figure wears, so it is kept per element and per both.
const KEPT_OUTLINES_PER_PART = 8;
const keptOutlines = new WeakMap<Element, Map<string, Outline & { margin: number }>>();

function keptOutlineOf(part: SVGGraphicsElement, view: Window): (Outline & { margin: number }) | undefined {
  const key = `${part.ownerSVGElement?.getAttribute("class") ?? ""}\n${part.innerHTML}`;
  let kept = keptOutlines.get(part);
  if (!kept) keptOutlines.set(part, (kept = new Map()));
  const found = kept.get(key);
  if (found) return found;
  const outline = outlineOf(part, view);
  if (!outline) return undefined;
  if (kept.size >= KEPT_OUTLINES_PER_PART) kept.delete(kept.keys().next().value!);
  kept.set(key, outline);
  return outline;
}

/** Where `target` reaches about its transform origin, in its transform's units. */
export function reachOf(target: Element, view: Window): Reach {
  const style = view.getComputedStyle(target);
  const [ox = 0, oy = 0] = style.transformOrigin.split(" ").map((part) => Number.parseFloat(part) || 0);
  const ratio = view.devicePixelRatio || 1;
  const about = (points: readonly Point[]) => points.map(([x, y]) => [x - ox, y - oy] as const);
  const part = target as SVGGraphicsElement;
  const svg = part.ownerSVGElement;
  if (svg && typeof part.getBBox === "function") {
    const ctm = svg.getScreenCTM();
    const pxPerUnit = (ctm ? Math.hypot(ctm.a, ctm.b) : 1) * ratio;
    const outline = keptOutlineOf(part, view);
    if (outline) {
      const edges = Float64Array.from(outline.edges);
      for (let i = 0; i < edges.length; i += 4) {
        edges[i] = edges[i]! - ox;
        edges[i + 1] = edges[i + 1]! - oy;
      }
      return { corners: about(outline.corners), edges, margin: outline.margin, pxPerUnit };
    }
    const box = part.getBBox();
    return { corners: about(boxCorners(box.x, box.y, box.width, box.height)), pxPerUnit };
  }
  const rect = target.getBoundingClientRect();
  return { corners: about(boxCorners(0, 0, rect.width, rect.height)), pxPerUnit: ratio };
}

/** A short text that tells reaches apart (to a tenth of a unit), for keeping plans by it. */
export function reachKey(reach: Reach): string {
  // FNV-1a over the rounded numbers: an outline has a few thousand of them.
  let hash = 0x811c9dc5;
  const add = (value: number) => {
    hash = Math.imul(hash ^ (Math.round(value * 10) | 0), 0x01000193) >>> 0;
  };
  for (const [x, y] of reach.corners) {
    add(x);
    add(y);
  }
  for (const value of reach.edges ?? []) add(value);
  add(reach.margin ?? 0);
  return [reach.pxPerUnit.toFixed(3), reach.corners.length, reach.edges?.length ?? 0, hash.toString(16)].join(" ");
}

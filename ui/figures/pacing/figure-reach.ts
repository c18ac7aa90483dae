// Where an animated figure part reaches, for the pacer's "has it moved a pixel yet". A transform
// moves the farthest drawn point the most, and a point's drift under any change of transform is
// largest at a corner of the convex hull around all drawn points. So an SVG part is measured by
// the hull of its shapes' own outlines, not by its bounding box: the cloud's box has empty
// corners well beyond its round top, and a turn about its feet would seem to move them most.
import type { Reach } from "./picture-times";

type Point = readonly [number, number];

// Outline points this far apart (in the part's units) follow its curves within a hair.
const OUTLINE_SPACING = 2;
const MAX_POINTS_PER_SHAPE = 400;

function cross(o: Point, a: Point, b: Point): number {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

/** The corners of the convex hull around `points`, counter-clockwise; none for no points. */
export function convexHull(points: readonly Point[]): Point[] {
  const sorted = [...points].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  if (sorted.length < 3) return sorted;
  const half = (list: Point[]) => {
    const chain: Point[] = [];
    for (const point of list) {
      while (chain.length >= 2 && cross(chain[chain.length - 2]!, chain[chain.length - 1]!, point) <= 0) chain.pop();
      chain.push(point);
    }
    chain.pop();
    return chain;
  };
  return [...half(sorted), ...half([...sorted].reverse())];
}

/** The hull around `hull` with every corner grown to a square reaching `margin` each way, so a
 *  stroke of up to twice `margin` (and its caps) lies inside. */
export function widened(hull: readonly Point[], margin: number): Point[] {
  if (margin <= 0) return [...hull];
  const square = margin * Math.SQRT2;
  return convexHull(
    hull.flatMap(([x, y]) => [
      [x - square, y - square],
      [x + square, y - square],
      [x - square, y + square],
      [x + square, y + square],
    ]),
  );
}

function boxCorners(x: number, y: number, width: number, height: number): Point[] {
  return [
    [x, y],
    [x + width, y],
    [x, y + height],
    [x + width, y + height],
  ];
}

// Every drawn point of an SVG part's shapes, in the part's own units (its own transform left out),
// and the widest stroke's half; undefined when the part is not laid out.
function outlineOf(part: SVGGraphicsElement, view: Window): { points: Point[]; margin: number } | undefined {
  const partMatrix = part.getCTM();
  if (!partMatrix) return undefined;
  const toPart = partMatrix.inverse();
  const points: Point[] = [];
  let margin = 0;
  for (const shape of [part, ...Array.from(part.querySelectorAll("*"))] as SVGGraphicsElement[]) {
    if (typeof shape.getCTM !== "function") continue;
    const matrix = shape.getCTM();
    if (!matrix) continue;
    const local = toPart.multiply(matrix);
    const put = (x: number, y: number) => points.push([local.a * x + local.c * y + local.e, local.b * x + local.d * y + local.f]);
    const geometry = shape as SVGGeometryElement;
    if (typeof geometry.getTotalLength === "function" && typeof geometry.getPointAtLength === "function") {
      const length = geometry.getTotalLength();
      const count = Math.min(MAX_POINTS_PER_SHAPE, Math.max(8, Math.ceil(length / OUTLINE_SPACING)));
      for (let i = 0; i <= count; i += 1) {
        const point = geometry.getPointAtLength((length * i) / count);
        put(point.x, point.y);
      }
      const stroke = Number.parseFloat(view.getComputedStyle(shape).strokeWidth) || 0;
      if (view.getComputedStyle(shape).stroke !== "none") margin = Math.max(margin, (stroke / 2) * Math.hypot(local.a, local.b));
    } else if (shape !== part && typeof shape.getBBox === "function" && shape.localName !== "g") {
      // Text, images and uses: their box.
      const box = shape.getBBox();
      for (const [x, y] of boxCorners(box.x, box.y, box.width, box.height)) put(x, y);
    }
  }
  return points.length > 0 ? { points, margin } : undefined;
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
    const outline = outlineOf(part, view);
    if (outline) return { corners: about(widened(convexHull(outline.points), outline.margin)), pxPerUnit };
    const box = part.getBBox();
    return { corners: about(boxCorners(box.x, box.y, box.width, box.height)), pxPerUnit };
  }
  const rect = target.getBoundingClientRect();
  return { corners: about(boxCorners(0, 0, rect.width, rect.height)), pxPerUnit: ratio };
}

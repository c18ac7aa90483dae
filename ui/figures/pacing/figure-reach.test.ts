import { describe, expect, it } from "vitest";
import { readOutline, reachKey, type Outline } from "./figure-reach";
import { keyframeTrack } from "./keyframe-track";
import { change, loopPlan, pictureTimes, PICTURE_STEP_PX, type Reach } from "./picture-times";
import { parseTransform } from "./affine";
import { parseEasing } from "./timing-functions";

type Point = readonly [number, number];

const circle = (cx: number, cy: number, r: number, count = 48): Point[] =>
  Array.from({ length: count + 1 }, (_, i) => [cx + r * Math.cos((2 * Math.PI * i) / count), cy + r * Math.sin((2 * Math.PI * i) / count)] as const);

const outlineOf = (points: Point[], closed: boolean, spacing: number): Outline => {
  const outline: Outline = { corners: [], edges: [] };
  readOutline(points, closed, spacing, outline);
  return outline;
};

const reachAbout = (outline: Outline, [ox, oy]: Point): Reach => {
  const edges = Float64Array.from(outline.edges);
  for (let i = 0; i < edges.length; i += 4) {
    edges[i] = edges[i]! - ox;
    edges[i + 1] = edges[i + 1]! - oy;
  }
  return { corners: outline.corners.map(([x, y]) => [x - ox, y - oy] as const), edges, pxPerUnit: 1 };
};

describe("a figure's outline", () => {
  it("a round outline is all edge, each point with its normal", () => {
    const points = circle(0, 0, 20);
    const outline = outlineOf(points, true, (2 * Math.PI * 20) / 48);
    expect(outline.corners).toEqual([]);
    expect(outline.edges).toHaveLength(points.length * 4);
    // On a circle the normals point along the radius.
    for (let i = 0; i < outline.edges.length; i += 4) {
      const [x, y, nx, ny] = outline.edges.slice(i, i + 4) as [number, number, number, number];
      expect(Math.abs(nx * x + ny * y) / 20).toBeGreaterThan(0.99);
    }
  });

  it.each([
    ["an open stroke's ends", [[0, 0], [1, 0], [2, 0], [3, 0]], [[0, 0], [3, 0]]],
    ["a sharp turn", [[0, 0], [1, 0], [2, 0], [2, 1], [2, 2]], [[0, 0], [2, 0], [2, 2]]],
    ["a jump to the next subpath", [[0, 0], [1, 0], [2, 0], [9, 0], [10, 0], [11, 0]], [[0, 0], [2, 0], [9, 0], [11, 0]]],
  ] as const)("%s are corners", (_name, points, corners) => {
    expect(outlineOf(points as unknown as Point[], false, 1).corners).toEqual(corners);
  });

  it("a turn about its own middle leaves a round shape's picture as it was; about its foot, it shows", () => {
    const ring = outlineOf(circle(0, 0, 50), true, (2 * Math.PI * 50) / 48);
    const turned = { matrix: parseTransform("rotate(3deg)"), opacity: 1 };
    const still = { matrix: parseTransform("none"), opacity: 1 };
    const unitsApart = (reach: Reach) => change(turned, still, reach) * PICTURE_STEP_PX;
    // (What is left is the turn's own curvature: a point goes round, not straight across.)
    expect(unitsApart(reachAbout(ring, [0, 0]))).toBeLessThan(0.1);
    // About the foot the sides move across themselves: 3° of a 50-unit reach is over 2.5 units.
    expect(unitsApart(reachAbout(ring, [0, 50]))).toBeGreaterThan(2.5);
    // A corner at the same place shows every move, sideways too.
    expect(unitsApart({ corners: [[0, -50]], pxPerUnit: 1 })).toBeGreaterThan(2.5);
  });

  it("a sway about the foot needs fewer pictures when measured across the outline than at the box's corners", () => {
    const track = keyframeTrack([{ offset: 0.25, transform: "rotate(-3deg)" }, { offset: 0.75, transform: "rotate(3deg)" }], parseEasing("ease-in-out"));
    const ring = reachAbout(outlineOf(circle(0, 0, 50), true, (2 * Math.PI * 50) / 48), [0, 50]);
    const box: Reach = { corners: [[-50, -100], [50, -100], [-50, 0], [50, 0]], pxPerUnit: 1 };
    const acrossOutline = pictureTimes(loopPlan(track, 4000, ring)).length;
    const atCorners = pictureTimes(loopPlan(track, 4000, box)).length;
    expect(acrossOutline).toBeGreaterThan(0);
    expect(acrossOutline).toBeLessThan(atCorners * 0.8);
  });

  it("a stroke's width is counted where the ink lies beyond the outline", () => {
    const ring = reachAbout(outlineOf(circle(0, 0, 50), true, (2 * Math.PI * 50) / 48), [0, 0]);
    const turned = { matrix: parseTransform("rotate(3deg)"), opacity: 1 };
    const still = { matrix: parseTransform("none"), opacity: 1 };
    expect(change(turned, still, { ...ring, margin: 10 })).toBeGreaterThan(change(turned, still, ring) + 0.4);
  });

  it("reaches are told apart by their key", () => {
    const ring = reachAbout(outlineOf(circle(0, 0, 50), true, 6.5), [0, 50]);
    const other = reachAbout(outlineOf(circle(0, 0, 51), true, 6.5), [0, 50]);
    expect(reachKey(ring)).toBe(reachKey(reachAbout(outlineOf(circle(0, 0, 50), true, 6.5), [0, 50])));
    expect(reachKey(ring)).not.toBe(reachKey(other));
    expect(reachKey(ring)).not.toBe(reachKey({ ...ring, margin: 1.2 }));
  });
});

import { describe, expect, it } from "vitest";
import { convexHull, widened } from "./figure-reach";

const inside = (hull: readonly (readonly [number, number])[], [x, y]: readonly [number, number]) =>
  hull.every((a, i) => {
    const b = hull[(i + 1) % hull.length]!;
    return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]) >= -1e-9;
  });

describe("the reach of a figure's outline", () => {
  it("keeps only the hull's corners, and every point lies inside it", () => {
    const points: [number, number][] = [];
    // A round top over a flat base, with points inside and on the edges.
    for (let a = 0; a <= Math.PI; a += Math.PI / 16) points.push([100 + 50 * Math.cos(a), 100 - 50 * Math.sin(a)]);
    points.push([50, 160], [150, 160], [100, 120], [100, 160], [75, 160]);
    const hull = convexHull(points);
    expect(hull).not.toContainEqual([100, 120]);
    expect(hull).not.toContainEqual([75, 160]);
    for (const point of points) expect(inside(hull, point)).toBe(true);
    // The box's empty top corners are not part of it: the farthest point from the feet is the top.
    const farthest = Math.max(...hull.map(([x, y]) => Math.hypot(x - 100, y - 160)));
    expect(farthest).toBeCloseTo(110, 0);
  });

  it.each([
    ["no points", [], 0],
    ["one point", [[3, 4]], 1],
    ["a line", [[0, 0], [1, 1], [2, 2]], 2],
  ] as const)("%s gives a hull of what there is", (_name, points, corners) => {
    expect(convexHull(points as unknown as [number, number][])).toHaveLength(corners);
  });

  it("widening takes in a stroke around every corner", () => {
    const hull = convexHull([[0, 0], [10, 0], [0, 10]]);
    const wide = widened(hull, 1);
    for (const [x, y] of hull)
      for (let a = 0; a < 2 * Math.PI; a += Math.PI / 8) expect(inside(wide, [x + Math.cos(a), y + Math.sin(a)])).toBe(true);
    expect(widened(hull, 0)).toEqual(hull);
  });
});

import { describe, expect, it } from "vitest";
import type { Drawing, Stroke } from "../session/records";
import { DRAWING_FULL, STROKE_FULL, extendStroke, mapPoint, pointTotal, startStroke, type Point } from "./drawing-rules";

const brush = { colour: "#db867e", width: 14, eraser: false } as const;

function stroke(points: number, at: Point = [10, 10]): Stroke {
  return { color: "#604c47", width: 7, points: Array.from({ length: points }, () => [...at] as Point) };
}

function drawing(...counts: number[]): Drawing {
  return { strokes: counts.map((n) => stroke(n)) };
}

describe("mapPoint", () => {
  const box = { left: 100, top: 50, width: 256, height: 200 };
  it.each([
    ["the top-left corner", 100, 50, [0, 0]],
    ["the bottom-right corner", 356, 250, [512, 400]],
    ["a point rounded to whole units", 100.3, 50.3, [1, 1]],
    ["a point left of and above the board", 0, 0, [0, 0]],
    ["a point beyond the board", 1000, 1000, [512, 400]],
  ])("maps %s", (_name, x, y, expected) => {
    expect(mapPoint(x, y, box)).toEqual(expected);
  });

  it("keeps a board without size inside the board", () => {
    expect(mapPoint(10, 10, { left: 0, top: 0, width: 0, height: 0 })).toEqual([0, 0]);
  });
});

describe("startStroke", () => {
  it.each([
    ["100 strokes", drawing(...Array.from({ length: 100 }, () => 1))],
    ["5,000 points", drawing(1200, 1200, 1200, 1200, 200)],
  ])("refuses a new stroke after %s", (_name, full) => {
    expect(startStroke(full, [1, 1], brush)).toEqual({ refused: DRAWING_FULL });
  });

  it("still starts a stroke at 4,999 points, reaching 5,000", () => {
    const step = startStroke(drawing(1200, 1200, 1200, 1200, 199), [1, 1], brush);
    expect(step && "drawing" in step && pointTotal(step.drawing)).toBe(5000);
  });

  it("paints with the brush, or with the paper at width 28 when erasing", () => {
    expect(startStroke(drawing(), [3, 4], brush)).toEqual({ drawing: { strokes: [{ color: "#db867e", width: 14, points: [[3, 4]] }] } });
    expect(startStroke(drawing(), [3, 4], { ...brush, eraser: true })).toEqual({
      drawing: { strokes: [{ color: "#fffaf3", width: 28, points: [[3, 4]] }] },
    });
  });
});

describe("extendStroke", () => {
  it.each([
    ["a move of 1 unit", [11, 10], null],
    ["a diagonal move of 1.41 units", [11, 11], null],
    ["a move of 2 units", [12, 10], 2],
  ] as const)("%s gives %j points", (_name, point, points) => {
    const step = extendStroke(drawing(1), [...point]);
    expect(step === null ? null : "drawing" in step && step.drawing.strokes[0]!.points.length).toBe(points);
  });

  it.each([
    ["a stroke of 1,200 points", drawing(1200)],
    ["5,000 points in all", drawing(1200, 1200, 1200, 1200, 200)],
  ])("refuses a point after %s", (_name, full) => {
    expect(extendStroke(full, [100, 100])).toEqual({ refused: STROKE_FULL });
  });

  it("changes nothing of the drawing it was given", () => {
    const before = drawing(1);
    extendStroke(before, [50, 50]);
    expect(before).toEqual(drawing(1));
  });
});

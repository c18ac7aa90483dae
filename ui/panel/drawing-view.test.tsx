import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { BROKEN_DRAWING, DrawingView } from "./drawing-view";

afterEach(cleanup);

const dot = { color: "#fffaf3", width: 28, points: [[512, 400]] };

describe("DrawingView", () => {
  it("draws a received drawing stroke by stroke on its paper", () => {
    render(<DrawingView drawing={{ strokes: [dot, { color: "#89a48b", width: 3, points: [[0, 0], [10, 20]] }] }} />);
    const view = screen.getByRole("img", { name: "手绘小纸条" });
    expect(view.querySelector("rect")!.getAttribute("fill")).toBe("#fffaf3");
    expect([...view.querySelectorAll("polyline")].map((p) => [p.getAttribute("stroke"), p.getAttribute("stroke-width"), p.getAttribute("points")])).toEqual([
      ["#fffaf3", "28", "512,400 512.01,400"],
      ["#89a48b", "3", "0,0 10,20"],
    ]);
  });

  it.each([
    ["nothing", undefined],
    ["a text", "strokes"],
    ["no strokes", { strokes: [] }],
    ["a stroke without points", { strokes: [{ ...dot, points: [] }] }],
    ["a width of 5", { strokes: [{ ...dot, width: 5 }] }],
    ["a colour that is not offered", { strokes: [{ ...dot, color: "red" }] }],
    ["a point off the paper", { strokes: [{ ...dot, points: [[513, 0]] }] }],
    ["a point that is not a pair of numbers", { strokes: [{ ...dot, points: [["1", 2]] }] }],
    ["an extra member", { strokes: [{ ...dot, href: "javascript:alert(1)" }] }],
    ["101 strokes", { strokes: Array.from({ length: 101 }, () => dot) }],
  ])("shows a placeholder for %s", (_name, drawing) => {
    const { container } = render(<DrawingView drawing={drawing} />);
    expect(container.querySelector("svg")).toBeNull();
    expect(screen.getByText(BROKEN_DRAWING)).toBeTruthy();
  });
});

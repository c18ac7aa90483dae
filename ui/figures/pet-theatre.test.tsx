import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PetTheatre } from "./pet-theatre";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function stage(container: HTMLElement) {
  const root = container.querySelector(".pet-theatre")!;
  return {
    phase: root.getAttribute("data-phase"),
    figure: root.querySelector(".pet-art")!.getAttribute("data-pose"),
    caption: root.querySelector(".theatre-caption")?.textContent ?? null,
    hearts: root.querySelectorAll(".hug-hearts span").length,
  };
}

function at(ms: number, from = 0) {
  act(() => void vi.advanceTimersByTime(ms - from));
}

describe("PetTheatre", () => {
  it.each([
    ["hug", 3, ["先张开双手", "抱紧一点，再紧一点", "再抱一小会儿"]],
    ["hug_back", 3, ["先张开双手", "抱紧一点，再紧一点", "再抱一小会儿"]],
    ["pat", 0, ["手伸过来啦", "轻轻摸摸，辛苦了", "再蹭一下你的手"]],
  ] as const)("stages %s in phases at 300, 2000, 4000 and 5200 ms", (pose, hearts, captions) => {
    const { container } = render(<PetTheatre pose={pose} />);
    at(300);
    expect(stage(container)).toEqual({ phase: "0", figure: "idle", caption: captions[0], hearts });
    at(2_000, 300);
    expect(stage(container)).toEqual({ phase: "1", figure: pose, caption: captions[1], hearts });
    at(4_000, 2_000);
    expect(stage(container)).toEqual({ phase: "2", figure: "idle", caption: captions[2], hearts });
    at(5_200, 4_000);
    expect(stage(container)).toEqual({ phase: "3", figure: "idle", caption: null, hearts: 0 });
    expect(container.querySelector(".pet-theatre")!.className).toBe(`pet-theatre theatre-${pose} phase-3`);
  });

  it("starts again at phase 0 at once when the pose changes mid-performance", () => {
    const { container, rerender } = render(<PetTheatre pose="hug" />);
    at(2_000);
    rerender(<PetTheatre pose="pat" />);
    expect(stage(container)).toEqual({ phase: "0", figure: "idle", caption: "手伸过来啦", hearts: 0 });
    // The pat keeps its own clock: phase 1 from 600 ms; the hug's 3,600 ms timer never fires.
    at(599);
    expect(stage(container).phase).toBe("0");
    at(1_700, 599);
    expect(stage(container)).toMatchObject({ phase: "1", figure: "pat", caption: "轻轻摸摸，辛苦了" });
  });

  it.each(["water", "poke", "idle"])("shows %s unstaged: phase 0, no caption, that pose", (pose) => {
    const { container } = render(<PetTheatre pose={pose} />);
    at(6_000);
    expect(stage(container)).toEqual({ phase: "0", figure: pose, caption: null, hearts: 0 });
  });

  it("replays the same pose when it is created afresh", () => {
    const { container, rerender } = render(<PetTheatre key={0} pose="hug" />);
    at(6_000);
    rerender(<PetTheatre key={1} pose="hug" />);
    expect(stage(container)).toMatchObject({ phase: "0", caption: "先张开双手" });
  });
});

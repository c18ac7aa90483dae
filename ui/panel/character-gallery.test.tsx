import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultProfile } from "../session/records";
import { CharacterGallery } from "./character-gallery";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("CharacterGallery", () => {
  it("replays the hug from the start on each press", () => {
    const { container } = render(<CharacterGallery />);
    const caption = () => container.querySelector(".theatre-caption")?.textContent ?? null;
    expect(caption()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "预览抱抱小演出" }));
    expect(caption()).toBe("先张开双手");
    act(() => void vi.advanceTimersByTime(6_000));
    expect(caption()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "预览抱抱小演出" }));
    expect(caption()).toBe("先张开双手");
    fireEvent.click(screen.getByRole("button", { name: "预览摸摸头小演出" }));
    expect(caption()).toBe("手伸过来啦");
  });

  it("shows the eight care poses, five moods and three activities", () => {
    const { container } = render(<CharacterGallery profile={{ ...defaultProfile(), color: "sage" }} />);
    const grids = [...container.querySelectorAll(".pose-grid")];
    const captions = grids.map((g) => [...g.querySelectorAll("figcaption")].map((c) => c.textContent));
    expect(captions).toEqual([
      ["抱抱", "摸摸头", "想你了", "喝点水", "戳戳", "好好吃饭", "歇一会儿", "晚安"],
      ["平常", "开心", "低落", "疲惫", "想你"],
      ["专注中", "会议中", "休息中"],
    ]);
    expect(grids[0]!.querySelector(".pet-art")!.getAttribute("data-pose")).toBe("hug");
    expect(grids[2]!.querySelector(".pet-art")!.getAttribute("class")).toBe("pet-art idle mood-normal activity-focus");
  });

  it("draws every figure as the cool cat for a cool-cat profile", () => {
    const { container } = render(<CharacterGallery profile={{ ...defaultProfile(), avatar: "cool-cat" }} />);
    const figures = [...container.querySelectorAll(".pet-art")];
    expect(figures.length).toBe(17);
    expect(figures.every((f) => f.getAttribute("data-avatar") === "cool-cat")).toBe(true);
  });
});

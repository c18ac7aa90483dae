import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ATLAS_MISSING, AnimalSprite, type SpritePet } from "./animal-sprite";
import { REDUCED_MOTION_QUERY } from "./use-reduced-motion";
import { setUnseen } from "../../figures/pacing/sight";

// A start on a whole multiple of every pose's loop (six frames), so the wall clock starts at frame 0.
const START = 1_800_000_000_000 - (1_800_000_000_000 % 54_000);
const cat = (fields: Partial<SpritePet> = {}): SpritePet => ({ kind: "cat", name: "团团", decoration: "none", ...fields });

let visibility: DocumentVisibilityState = "visible";
let reduced = false;
const motionListeners = new Set<() => void>();

function setVisibility(state: DocumentVisibilityState) {
  visibility = state;
  act(() => {
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

function setReducedMotion(value: boolean) {
  reduced = value;
  act(() => motionListeners.forEach((listener) => listener()));
}

beforeEach(() => {
  vi.useFakeTimers({ now: START });
  visibility = "visible";
  reduced = false;
  motionListeners.clear();
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
  window.matchMedia = ((query: string) => ({
    media: query,
    get matches() {
      return query === REDUCED_MOTION_QUERY && reduced;
    },
    addEventListener: (_type: string, listener: () => void) => motionListeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => motionListeners.delete(listener),
  })) as unknown as typeof window.matchMedia;
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  // @ts-expect-error the page's own matchMedia is absent in jsdom
  delete window.matchMedia;
  // @ts-expect-error restores the document's own visibility state
  delete document.visibilityState;
});

const sprite = () => screen.getByRole("img");
const frame = () => Number(sprite().getAttribute("data-frame"));
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("AnimalSprite frame clock", () => {
  it("advances idle at 360 ms a frame on a 120 ms ticker and loops over six frames", () => {
    render(<AnimalSprite pet={cat()} />);
    expect(sprite().getAttribute("data-pose")).toBe("idle");
    expect(frame()).toBe(0);
    advance(240);
    expect(frame()).toBe(0);
    advance(120);
    expect(frame()).toBe(1);
    advance(360 * 5);
    expect(frame()).toBe(0);
  });

  it("stops while the page is hidden and restarts from the current time when shown", () => {
    render(<AnimalSprite pet={cat()} />);
    advance(360);
    expect(frame()).toBe(1);
    setVisibility("hidden");
    expect(vi.getTimerCount()).toBe(0);
    advance(720);
    expect(frame()).toBe(1);
    setVisibility("visible");
    expect(frame()).toBe(3);
    advance(360);
    expect(frame()).toBe(4);
  });

  it("stands still while the shell says nobody sees the window, and goes on from the present after", () => {
    render(<AnimalSprite pet={cat()} />);
    advance(360);
    act(() => setUnseen(true));
    expect(vi.getTimerCount()).toBe(0);
    advance(720);
    expect(frame()).toBe(1);
    act(() => setUnseen(false));
    expect(frame()).toBe(3);
  });

  it("shows frame 0 of the pose at the last refresh under reduced motion, and runs again when it ends", () => {
    reduced = true;
    render(<AnimalSprite pet={cat({ last: { kind: "feed", at: START } })} />);
    expect([sprite().getAttribute("data-pose"), frame()]).toEqual(["feed", 0]);
    expect(vi.getTimerCount()).toBe(0);
    advance(10_000);
    expect([sprite().getAttribute("data-pose"), frame()]).toEqual(["feed", 0]);
    setReducedMotion(false);
    expect(sprite().getAttribute("data-pose")).toBe("idle");
    expect(vi.getTimerCount()).toBe(1);
    setReducedMotion(true);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("plays a care from its first frame, then joy, then idle", () => {
    render(<AnimalSprite pet={cat({ last: { kind: "play", at: START } })} />);
    expect([sprite().getAttribute("data-pose"), frame()]).toEqual(["play", 0]);
    advance(120);
    expect(frame()).toBe(0);
    advance(120);
    expect(frame()).toBe(1);
    advance(3_240 - 240);
    expect([sprite().getAttribute("data-pose"), frame()]).toEqual(["happy", 0]);
    advance(2_160);
    expect(sprite().getAttribute("data-pose")).toBe("idle");
  });

  it("keeps a quiet or still sprite on frame 0 without a ticker", () => {
    const view = render(<AnimalSprite pet={cat({ last: { kind: "feed", at: START } })} quiet />);
    expect([sprite().getAttribute("data-pose"), frame()]).toEqual(["idle", 0]);
    expect(vi.getTimerCount()).toBe(0);
    view.rerender(<AnimalSprite pet={cat()} animate={false} pose="happy" />);
    advance(1_000);
    expect([sprite().getAttribute("data-pose"), frame()]).toEqual(["happy", 0]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("runs a forced pose from the clock itself", () => {
    render(<AnimalSprite pet={cat({ last: { kind: "feed", at: START } })} pose="sleep" />);
    expect(sprite().getAttribute("data-pose")).toBe("sleep");
    advance(1_080);
    expect(frame()).toBe(2);
  });

  it("stops its ticker and its listeners when unmounted", () => {
    const add = vi.spyOn(document, "addEventListener");
    const remove = vi.spyOn(document, "removeEventListener");
    const view = render(<AnimalSprite pet={cat()} />);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
    expect(remove.mock.calls.filter(([type]) => type === "visibilitychange")).toHaveLength(
      add.mock.calls.filter(([type]) => type === "visibilitychange").length,
    );
    expect(motionListeners.size).toBe(0);
  });
});

describe("AnimalSprite picture", () => {
  it("names the pet and its pose, and crops the cell standing on the bottom", () => {
    const { container } = render(<AnimalSprite pet={cat({ kind: "dog", name: "豆豆" })} pose="sleep" animate={false} />);
    expect(sprite().getAttribute("aria-label")).toBe("豆豆 · 睡觉");
    const cell = container.querySelector("svg svg")!;
    expect(cell.getAttribute("viewBox")).toBe("0 836 209 180");
    expect([cell.getAttribute("x"), cell.getAttribute("y")]).toEqual(["23.5", "76"]);
    expect(container.querySelector("image")!.getAttribute("href")).toMatch(/house-dog-atlas-v1/);
  });

  it.each([
    ["collar", "idle", "g.animal-accessory.accessory-idle", 1],
    ["scarf", "happy", "path.animal-accessory.accessory-happy", 1],
    ["collar", "sleep", ".animal-accessory", 0],
    ["scarf", "sleep", ".animal-accessory", 0],
    ["none", "idle", ".animal-accessory", 0],
  ] as const)("decoration %s in pose %s", (decoration, pose, selector, count) => {
    const { container } = render(<AnimalSprite pet={cat({ decoration })} pose={pose} animate={false} />);
    const drawn = container.querySelectorAll(selector);
    expect(drawn).toHaveLength(count);
    if (count) expect(drawn[0]!.getAttribute("transform")).toBe("translate(0 18)");
  });

  it("shows a placeholder when the atlas fails to load, and tries again on every change of kind", () => {
    const { container, rerender } = render(<AnimalSprite pet={cat()} />);
    fireEvent.error(container.querySelector("image")!);
    expect(sprite().textContent).toBe(ATLAS_MISSING);
    rerender(<AnimalSprite pet={cat({ name: "另一个名字" })} />);
    expect(sprite().textContent).toBe(ATLAS_MISSING);
    rerender(<AnimalSprite pet={cat({ kind: "dog" })} />);
    expect(container.querySelector("image")).not.toBeNull();
    // Back to the cat: its atlas is tried again, and a second failure shows the placeholder again.
    rerender(<AnimalSprite pet={cat()} />);
    expect(container.querySelector("image")!.getAttribute("href")).toMatch(/house-cat-atlas-v1/);
    fireEvent.error(container.querySelector("image")!);
    expect(sprite().textContent).toBe(ATLAS_MISSING);
  });
});

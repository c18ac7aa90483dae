import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { AvatarFigure } from "./avatar-figure";
import { coolCatFrame } from "./cool-cat-frame";
import { coolCatCell } from "./cool-cat-cells";

afterEach(cleanup);

function figure(props: Parameters<typeof AvatarFigure>[0]) {
  const { container } = render(<AvatarFigure {...props} />);
  return container.firstElementChild as Element;
}

const cat = (fields: Record<string, unknown> = {}) => ({ avatar: "cool-cat", ...fields });

describe("coolCatFrame", () => {
  it.each([
    ["hug", {}, 1],
    ["hug_back", {}, 1],
    ["poke_back", {}, 5],
    ["night", {}, 8],
    ["idle", { activity: "rest", mood: "happy" }, 8],
    ["pat", { activity: "meeting" }, 2],
    ["idle", { mood: "miss", activity: "free" }, 3],
    ["idle", { activity: "focus" }, 13],
    ["idle", { mood: "tired" }, 11],
    ["dance", { mood: "grumpy" }, 0],
    ["toString", { mood: "constructor", activity: "__proto__" }, 0],
  ])("pose %s with %j gives frame %i", (pose, fields, frame) => {
    expect(coolCatFrame(pose, cat(fields))).toBe(frame);
  });

  it("lays the uneven cells out by row and column", () => {
    expect(coolCatCell(1)).toEqual({ x: 320, y: 0, width: 307, height: 323 });
    expect(coolCatCell(7)).toEqual({ x: 941, y: 323, width: 313, height: 305 });
    expect(coolCatCell(13)).toEqual({ x: 320, y: 937, width: 307, height: 317 });
  });
});

describe("CoolCatSprite", () => {
  it("crops the atlas to the pose's cell and names the pose", () => {
    const root = figure({ pose: "hug", profile: cat() });
    expect(root.getAttribute("class")).toBe("pet-art cool-cat cat-hug");
    expect(root.getAttribute("aria-label")).toBe("B 高冷猫系小分身 · hug");
    const sprite = root.querySelector("svg.cat-sprite")!;
    expect(sprite.getAttribute("viewBox")).toBe("320 0 307 323");
    expect(sprite.getAttribute("aria-hidden")).toBe("true");
    const image = sprite.querySelector("image")!;
    expect(image.getAttribute("width")).toBe("1254");
    expect(image.getAttribute("href")).toMatch(/cool-cat-atlas-v1/);
  });

  it("adds the large class and no mood or activity classes", () => {
    const root = figure({ pose: "idle", large: true, profile: cat({ mood: "sad", activity: "focus" }) });
    expect(root.getAttribute("class")).toBe("pet-art cool-cat large cat-idle");
  });
});

describe("CloudFigure", () => {
  const has = (root: Element, selector: string) => root.querySelector(selector) !== null;

  it("draws a plain figure without a profile", () => {
    const root = figure({});
    expect(root.getAttribute("class")).toBe("pet-art idle mood-normal activity-free");
    expect(root.getAttribute("aria-label")).toBe("原创云朵小分身 · idle");
    expect(has(root, ".eyes")).toBe(true);
    expect(root.querySelector(".face path[d='M94 117q6 8 12 0']")).not.toBeNull();
    expect(root.querySelector("rect[x='122']")!.getAttribute("fill")).toBe("#e7a296");
  });

  it.each([
    ["sage", "#92ad96"],
    ["lavender", "#aaa0c7"],
    ["crimson", "#e7a296"],
    [42, "#e7a296"],
  ])("colour %s paints the satchel %s", (color, fill) => {
    const root = figure({ profile: { color } });
    expect(root.querySelector("rect[x='122']")!.getAttribute("fill")).toBe(fill);
    expect(root.querySelector("path[d='M70 146l65-25']")!.getAttribute("stroke")).toBe(fill);
  });

  it("sleeps in a hug: heart, pillow, nightcap, z and shut eyes together", () => {
    const root = figure({ pose: "hug", profile: { activity: "rest" } });
    expect(["heart", "pillow", "sleep-z"].map((c) => has(root, `.${c}`))).toEqual([true, true, true]);
    expect(has(root, "circle[cx='139']")).toBe(true);
    expect(has(root, ".eyes")).toBe(false);
    expect(has(root, "path[d='M76 105q5 5 10 0M114 105q5 5 10 0']")).toBe(true);
  });

  it("pat with mood tired: shut eyes win over the smiling arcs, small mouth, patting hand", () => {
    const root = figure({ pose: "pat", profile: { mood: "tired" } });
    expect(has(root, "path[d='M76 105q5 5 10 0M114 105q5 5 10 0']")).toBe(true);
    expect(has(root, "path[d='M76 105q5-9 10 0M114 105q5-9 10 0']")).toBe(false);
    expect(has(root, "path[d='M97 119q3 4 6 0']")).toBe(true);
    expect(has(root, ".pat-hand")).toBe(true);
  });

  it("sad and resting at idle: brows, frown, pillow and nightcap", () => {
    const root = figure({ profile: { mood: "sad", activity: "rest" } });
    expect(has(root, "path[d='M76 94l9 3M115 97l9-3']")).toBe(true);
    expect(has(root, "path[d='M95 120q5-6 10 0']")).toBe(true);
    expect(has(root, ".pillow")).toBe(true);
    expect(has(root, "circle[cx='139']")).toBe(true);
  });

  it.each([
    ["idle", { mood: "miss" }, { heart: true, sparkles: false }],
    ["miss", {}, { heart: true, sparkles: true }],
    ["water", { activity: "focus" }, { cup: true, laptop: false }],
    ["idle", { activity: "meeting" }, { cup: false, laptop: true }],
    ["meal", {}, { bowl: true, laptop: false }],
  ])("pose %s with %j shows %j", (pose, profile, expected) => {
    const root = figure({ pose, profile });
    const laptop = has(root, "path[d='M68 137h65l-4 32H72Z']");
    for (const [part, shown] of Object.entries(expected)) {
      expect(part === "laptop" ? laptop : has(root, `.${part}`), part).toBe(shown);
    }
  });

  it("reads a profile of the wrong shape as the plain look", () => {
    for (const profile of [null, 7, "cool-cat", [], { avatar: 1, mood: {}, activity: ["rest"], color: null }]) {
      expect(figure({ profile }).getAttribute("class")).toBe("pet-art idle mood-normal activity-free");
    }
  });

  it("stands idle for a pose that is not a plain word", () => {
    expect(figure({ pose: "hug extra-class" }).getAttribute("class")).toMatch(/^pet-art idle /);
  });
});

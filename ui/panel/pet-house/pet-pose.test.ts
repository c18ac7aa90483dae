import { describe, expect, it } from "vitest";
import type { PetCareKind } from "../../session/records";
import { atlasRect, petPoseAt, spriteFrame } from "./pet-pose";

describe("atlasRect", () => {
  it.each([
    ["the cat's happy frame 1 is the wide cell", "cat", "happy", 1, { x: 209, y: 1017, width: 218, height: 237 }],
    ["the cat's happy frame 2 is the narrow one", "cat", "happy", 2, { x: 427, y: 1017, width: 200, height: 237 }],
    ["the dog's sleep row is 180 high", "dog", "sleep", 0, { x: 0, y: 836, width: 209, height: 180 }],
    ["the dog's happy row keeps the common columns", "dog", "happy", 1, { x: 209, y: 1016, width: 209, height: 238 }],
    ["frame -1 wraps to column 5", "cat", "idle", -1, { x: 1045, y: 0, width: 209, height: 209 }],
    ["frames loop after six", "dog", "play", 13.7, { x: 209, y: 418, width: 209, height: 209 }],
    ["a pose the table lacks takes row 0", "cat", "dance", 3, { x: 627, y: 0, width: 209, height: 209 }],
    ["a frame that is no number takes column 0", "cat", "clean", Number.NaN, { x: 0, y: 627, width: 209, height: 209 }],
    ["an endless frame takes column 0", "cat", "feed", Infinity, { x: 0, y: 209, width: 209, height: 209 }],
    ["any kind but cat is drawn as the dog", "rabbit", "sleep", 0, { x: 0, y: 836, width: 209, height: 180 }],
  ])("%s", (_name, kind, pose, frame, rect) => {
    expect(atlasRect(kind, pose, frame)).toEqual(rect);
  });
});

describe("petPoseAt", () => {
  const NOW = 1_800_000_000_000;
  const care = (kind: string, ago: number) => ({ kind: kind as PetCareKind, at: NOW - ago });
  it.each([
    ["feed 3,239 ms ago", care("feed", 3_239), { pose: "feed", elapsed: 3_239 }],
    ["feed 3,240 ms ago turns happy", care("feed", 3_240), { pose: "happy", elapsed: 0 }],
    ["feed 5,399 ms ago is still happy", care("feed", 5_399), { pose: "happy", elapsed: 2_159 }],
    ["feed 5,400 ms ago is over", care("feed", 5_400), { pose: "idle", elapsed: NOW }],
    ["play 100 ms ago", care("play", 100), { pose: "play", elapsed: 100 }],
    ["clean 3,700 ms ago", care("clean", 3_700), { pose: "happy", elapsed: 100 }],
    ["clean 5,760 ms ago is over", care("clean", 5_760), { pose: "idle", elapsed: NOW }],
    ["sleep 5,999 ms ago", care("sleep", 5_999), { pose: "sleep", elapsed: 5_999 }],
    ["sleep 6,000 ms ago is not followed by joy", care("sleep", 6_000), { pose: "idle", elapsed: NOW }],
    ["a care 1,500 ms ahead starts at its beginning", care("feed", -1_500), { pose: "feed", elapsed: 0 }],
    ["a care 2,500 ms ahead is not believed", care("feed", -2_500), { pose: "idle", elapsed: NOW }],
    ["no care", undefined, { pose: "idle", elapsed: NOW }],
    ["an unknown care kind", care("dance", 100), { pose: "idle", elapsed: NOW }],
  ])("%s", (_name, last, expected) => {
    expect(petPoseAt(last, NOW)).toEqual(expected);
  });

  it("stays idle on the wall clock when quiet, whatever the latest care", () => {
    expect(petPoseAt(care("feed", 10), NOW, true)).toEqual({ pose: "idle", elapsed: NOW });
  });
});

describe("spriteFrame", () => {
  it.each([
    ["idle at 360 ms a frame", "idle", 719, true, 1],
    ["idle loops after six frames", "idle", 360 * 7, true, 1],
    ["sleep at 500 ms a frame", "sleep", 2_600, true, 5],
    ["happy at 180 ms a frame", "happy", 180 * 3, true, 3],
    ["a still sprite shows the first frame", "feed", 900, false, 0],
  ] as const)("%s", (_name, pose, t, animating, frame) => {
    expect(spriteFrame(pose, t, animating)).toBe(frame);
  });
});

import { describe, expect, it } from "vitest";
import { parseTransform } from "./affine";
import { keyframeTrack, type Keyframe } from "./keyframe-track";
import { change, loopPlan, pictureTimes, MIN_PICTURE_MS, type Reach } from "./picture-times";
import { cubicBezier, parseEasing } from "./timing-functions";

// The body's box about its transform origin (100, 175) in figure units, drawn at 195 px for 200.
const BODY: Reach = {
  corners: [
    [-74, -155],
    [74, -155],
    [-74, 0],
    [74, 0],
  ],
  pxPerUnit: 195 / 200,
};
const EYES: Reach = {
  corners: [
    [-22, -4.5],
    [22, -4.5],
    [-22, 4.5],
    [22, 4.5],
  ],
  pxPerUnit: 195 / 200,
};

const breathe: Keyframe[] = [{ offset: 0.5, transform: "translateY(-3px) scaleY(1.015)" }];
const blink: Keyframe[] = [0, 0.42, 0.46, 1].map((offset) => ({ offset, transform: "scaleY(1)" })).concat([{ offset: 0.44, transform: "scaleY(0.1)" }]);
const companionIdle: Keyframe[] = [
  ...[0, 0.35, 1].map((offset) => ({ offset, transform: "none" })),
  ...[0.15, 0.65].map((offset) => ({ offset, transform: "translateY(-3px) scaleY(1.015)" })),
  { offset: 0.42, transform: "rotate(-3deg)" },
  { offset: 0.48, transform: "rotate(3deg)" },
  { offset: 0.8, transform: "scale(1.03, 0.98)" },
];

describe("timing functions", () => {
  it.each([
    ["linear", 0.3, 0.3],
    ["ease-in-out", 0.5, 0.5],
    ["ease-in-out", 0.25, 0.1291],
    ["ease", 0.5, 0.8024],
    ["cubic-bezier(0.42, 0, 1, 1)", 0.5, 0.3153],
    ["nonsense", 0.5, 0.8024], // unknown reads as the default, ease
  ])("%s at %f is %f", (text, x, y) => {
    expect(parseEasing(text)(x)).toBeCloseTo(y, 3);
  });

  it("stays within the ends and rises", () => {
    const curve = cubicBezier(0.42, 0, 0.58, 1);
    let last = 0;
    for (let x = 0; x <= 1; x += 0.01) {
      const y = curve(x);
      expect(y).toBeGreaterThanOrEqual(last - 1e-9);
      last = y;
    }
    expect([curve(-1), curve(2)]).toEqual([0, 1]);
  });
});

describe("transform lists", () => {
  it.each([
    ["none", [1, 0, 0, 1, 0, 0]],
    ["translateY(-3px) scaleY(1.015)", [1, 0, 0, 1.015, 0, -3]],
    ["scale(1.03, 0.98)", [1.03, 0, 0, 0.98, 0, 0]],
    ["translateX(7px) rotate(90deg)", [0, 1, -1, 0, 7, 0]],
    ["matrix(1, 0, 0, 1, 4, 5)", [1, 0, 0, 1, 4, 5]],
    ["rotate(oops)", [1, 0, 0, 1, 0, 0]],
  ])("%s", (text, matrix) => {
    parseTransform(text).forEach((value, i) => expect(value).toBeCloseTo(matrix[i]!, 9));
  });
});

describe("when an idle loop needs a picture", () => {
  it("a breath needs a few pictures a second, never more than 30, and none that do not move it", () => {
    const track = keyframeTrack(breathe, parseEasing("ease-in-out"));
    const times = pictureTimes(loopPlan(track, 4000, BODY));
    // 3 units up and a 1.5 % stretch of a 155-unit body: about 5 px out and back.
    expect(times.length).toBeGreaterThanOrEqual(6);
    expect(times.length).toBeLessThanOrEqual(14);
    for (let i = 1; i < times.length; i += 1) expect(times[i]! - times[i - 1]!).toBeGreaterThanOrEqual(MIN_PICTURE_MS - 1e-9);
    // Each step moves the figure about a pixel: never much more while the motion is slow.
    const poses = times.map((t) => track.poseAt(t / 4000).matrix[5]);
    for (let i = 1; i < poses.length; i += 1) expect(Math.abs(poses[i]! - poses[i - 1]!)).toBeLessThan(2);
    // The top of the breath (2 s) is shown.
    expect(times.some((t) => Math.abs(t - 2000) < 200)).toBe(true);
  });

  it("a blink is still between blinks and shows the shut eye exactly on its keyframe", () => {
    const times = pictureTimes(loopPlan(keyframeTrack(blink, parseEasing("ease")), 7000, EYES));
    expect(times).toContain(0.44 * 7000);
    // Nothing before the blink starts (42 %) or after it ends (46 %).
    expect(times.every((t) => t > 0.42 * 7000 && t <= 0.46 * 7000)).toBe(true);
    expect(times.length).toBeGreaterThanOrEqual(4);
  });

  it("the companion idle speeds up for its turn and rests at its still keyframe", () => {
    const times = pictureTimes(loopPlan(keyframeTrack(companionIdle, parseEasing("ease-in-out")), 13000, BODY));
    const turn = times.filter((t) => t > 0.35 * 13000 && t < 0.55 * 13000);
    const breath = times.filter((t) => t < 0.35 * 13000);
    // The turn sweeps the head 8 px each way within 0.8 s; the breath drifts a few px over 2 s.
    expect(turn.length / (0.2 * 13)).toBeGreaterThan(breath.length / (0.35 * 13));
    expect(times).toContain(0.42 * 13000);
    expect(times).toContain(0.48 * 13000);
    // On average a handful of pictures a second, where the engine would draw 60.
    expect(times.length / 13).toBeLessThan(12);
  });

  it("a loop that does not move, or has no length, needs no picture", () => {
    const still = keyframeTrack([{ offset: 0.5, transform: "none" }], parseEasing("ease"));
    expect(pictureTimes(loopPlan(still, 3000, BODY))).toEqual([]);
    expect(pictureTimes(loopPlan(keyframeTrack(breathe, parseEasing("ease")), 0, BODY))).toEqual([]);
    expect(pictureTimes(loopPlan(keyframeTrack(breathe, parseEasing("ease")), Number.NaN, BODY))).toEqual([]);
  });

  it("an opacity change alone asks for pictures", () => {
    const fade: Keyframe[] = [{ offset: 0.5, opacity: "0.6" }];
    const times = pictureTimes(loopPlan(keyframeTrack(fade, parseEasing("ease-in-out")), 1200, { corners: [[0, 0]], pxPerUnit: 1 }));
    expect(times.length).toBeGreaterThanOrEqual(8);
  });

  it("from any moment, the next picture comes once the figure has moved a step, not before", () => {
    const track = keyframeTrack(companionIdle, parseEasing("ease-in-out"));
    const plan = loopPlan(track, 13000, BODY);
    for (const from of [0, 1234.5, 5000, 5460, 6240, 9999, 12990]) {
      const next = plan.nextPictureAfter(from)!;
      expect(next).toBeGreaterThan(from);
      const at = (ms: number) => track.poseAt((ms % 13000) / 13000);
      // Not moved a whole step anywhere short of it (but on a keyframe)...
      const onKeyframe = [0, 0.15, 0.35, 0.42, 0.48, 0.65, 0.8].some((o) => Math.abs((next % 13000) - o * 13000) < 1e-6);
      if (!onKeyframe) expect(change(at(next), at(from), BODY)).toBeGreaterThanOrEqual(1);
      for (let ms = from + MIN_PICTURE_MS; ms < next - 4; ms += 4) expect(change(at(ms), at(from), BODY)).toBeLessThan(1.05);
    }
    // Counted on from the given moment, past the iteration's end when it wraps.
    expect(plan.nextPictureAfter(13000 * 3 + 12990)!).toBeGreaterThan(13000 * 3 + 12990);
  });

  it("a loop that never moves is never due", () => {
    const still = loopPlan(keyframeTrack([{ offset: 0.5, transform: "none" }], parseEasing("ease")), 3000, BODY);
    expect(still.nextPictureAfter(10)).toBeUndefined();
});
});

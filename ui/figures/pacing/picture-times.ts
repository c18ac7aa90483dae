// When an endless idle loop needs a new picture. The engine would draw one every display frame,
// though a breath moves the figure 2-3 px over seconds: each frame costs the same whatever moved,
// so the loop is drawn only when its farthest corner has moved about a device pixel (or its
// opacity has visibly changed), at most 30 times a second, and always exactly on a keyframe
// where the motion turns (the blink's shut eye). The curve is the style sheet's own: these are
// only the moments at which the engine is asked to draw it.
import { pointDrift, type Affine } from "./affine";
import type { KeyframeTrack, Pose } from "./keyframe-track";

/** A new picture once a corner has moved this many device pixels. */
export const PICTURE_STEP_PX = 1;
/** ... or the opacity has changed by this much. */
export const OPACITY_STEP = 0.04;
/** At most this often, except on a keyframe. */
export const MIN_PICTURE_MS = 1000 / 30;
/** A keyframe gets a picture of its own unless the last one already shows it (within this). */
export const KEYFRAME_STEP_PX = 0.05;

/** Where the animated element reaches: its box's corners relative to the transform's origin, in
 *  the units its transforms use, and how many device pixels one unit covers. */
export interface Reach {
  corners: readonly (readonly [number, number])[];
  pxPerUnit: number;
}

function drift(matrixA: Affine, matrixB: Affine, reach: Reach): number {
  let farthest = 0;
  for (const [x, y] of reach.corners) farthest = Math.max(farthest, pointDrift(matrixA, matrixB, x, y));
  return farthest * reach.pxPerUnit;
}

/** How different two poses look, in picture steps: 1 or more deserves a new picture. */
export function change(a: Pose, b: Pose, reach: Reach): number {
  return Math.max(drift(a.matrix, b.matrix, reach) / PICTURE_STEP_PX, Math.abs(a.opacity - b.opacity) / OPACITY_STEP);
}

// How finely a loop's motion is sampled to find its next picture.
const SAMPLE_MS = 4;

/** One endless loop's pacing: from any moment of an iteration, when it next needs a picture. */
export interface LoopPlan {
  durationMs: number;
  /** The first moment after `fromMs` (ms into an iteration) at which the loop has moved a
   *  picture step from where it stood at `fromMs`, or reaches a keyframe that shows it elsewhere;
   *  counted on from `fromMs`, so it may pass the iteration's end. Undefined when it never does. */
  nextPictureAfter(fromMs: number): number | undefined;
}

export function loopPlan(track: KeyframeTrack, durationMs: number, reach: Reach): LoopPlan {
  const valid = durationMs > 0 && Number.isFinite(durationMs);
  const count = valid ? Math.ceil(durationMs / SAMPLE_MS) : 0;
  const samples: Pose[] = [];
  for (let i = 0; i < count; i += 1) samples.push(track.poseAt((i * SAMPLE_MS) / durationMs));
  const keyTimes = track.offsets.filter((o) => o >= 0 && o < 1).map((o) => o * durationMs);
  const poseAt = (ms: number) => track.poseAt((((ms % durationMs) + durationMs) % durationMs) / durationMs);
  return {
    durationMs,
    nextPictureAfter(fromMs) {
      if (!valid) return undefined;
      const from = ((fromMs % durationMs) + durationMs) % durationMs;
      const shown = poseAt(from);
      const keyAfter = (low: number, high: number) => {
        for (let lap = 0; lap <= 1; lap += 1) {
          for (const key of keyTimes) {
            const at = key + lap * durationMs;
            if (at > low && at <= high && change(poseAt(at), shown, reach) * PICTURE_STEP_PX >= KEYFRAME_STEP_PX) return at;
          }
        }
        return undefined;
      };
      const first = Math.floor(from / SAMPLE_MS) + 1;
      for (let i = first; i <= first + count; i += 1) {
        const at = i * SAMPLE_MS;
        const key = keyAfter(at - SAMPLE_MS, at);
        if (key !== undefined && key > from + 0.5) return fromMs + (key - from);
        if (at - from < MIN_PICTURE_MS) continue;
        if (change(i < count ? samples[i]! : poseAt(at), shown, reach) >= 1) return fromMs + (at - from);
      }
      return undefined;
    },
  };
}

/** The moments (ms into an iteration, ascending) at which a loop drawn only when `plan` asks
 *  gets a new picture, starting from its start. */
export function pictureTimes(plan: LoopPlan): number[] {
  const times: number[] = [];
  let at = 0;
  for (;;) {
    const next = plan.nextPictureAfter(at);
    if (next === undefined || next >= plan.durationMs) break;
    times.push(next);
    at = next;
  }
  return times;
}

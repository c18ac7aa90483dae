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
// The walk's resolution through one iteration.
const WALK_MS = 1;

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

/** The moments (ms into an iteration, ascending, in [0, duration)) at which one iteration of the
 *  loop needs a new picture. Empty when nothing visibly moves. */
export function pictureTimes(track: KeyframeTrack, durationMs: number, reach: Reach): number[] {
  if (!(durationMs > 0) || !Number.isFinite(durationMs)) return [];
  const keyTimes = track.offsets.filter((o) => o > 0 && o < 1).map((o) => o * durationMs);
  const poseAtTime = (ms: number) => track.poseAt(ms / durationMs);
  const times: number[] = [];
  let shown = poseAtTime(0);
  let shownAt = 0;
  let nextKey = 0;
  for (let ms = WALK_MS; ms < durationMs; ms += WALK_MS) {
    while (nextKey < keyTimes.length && keyTimes[nextKey]! <= ms) {
      const keyTime = keyTimes[nextKey]!;
      const keyPose = poseAtTime(keyTime);
      if (change(keyPose, shown, reach) * PICTURE_STEP_PX >= KEYFRAME_STEP_PX) {
        times.push(keyTime);
        shown = keyPose;
        shownAt = keyTime;
      }
      nextKey += 1;
    }
    if (ms - shownAt < MIN_PICTURE_MS) continue;
    const pose = poseAtTime(ms);
    if (change(pose, shown, reach) >= 1) {
      times.push(ms);
      shown = pose;
      shownAt = ms;
    }
  }
  // The loop comes back to its start: draw the start again unless the last picture shows it.
  if (times.length > 0 && change(poseAtTime(0), shown, reach) * PICTURE_STEP_PX >= KEYFRAME_STEP_PX) times.unshift(0);
  return times;
}

/** The first moment after `now` (on the document's timeline, ms) at which a loop that began its
 *  first iteration at `origin` needs a new picture; undefined when it never does. */
export function nextPictureAt(times: readonly number[], durationMs: number, origin: number, now: number): number | undefined {
  if (times.length === 0 || !(durationMs > 0)) return undefined;
  const elapsed = now - origin;
  const iteration = Math.floor(elapsed / durationMs);
  const local = elapsed - iteration * durationMs;
  // Moments within a hair of now count as drawn, so a timer that fires on time moves on.
  const later = times.find((t) => t > local + 0.5);
  const next = later !== undefined ? later : times[0]! + durationMs;
  return origin + iteration * durationMs + next;
}

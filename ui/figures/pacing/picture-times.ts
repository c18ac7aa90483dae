// When an endless idle loop needs a new picture. The engine would draw one every display frame,
// though a breath moves the figure 2-3 px over seconds: each frame costs the same whatever moved,
// so the loop is drawn only when the figure has visibly moved a picture step (an outline across
// itself, or a corner any way; see `Reach`) or its opacity has visibly changed, at most 30 times
// a second, and always exactly on a keyframe where the motion turns (the blink's shut eye).
// The curve is the style sheet's own: these are only the moments at which the engine is asked
// to draw it.
import type { KeyframeTrack, Pose } from "./keyframe-track";

/** A new picture once the figure has moved this many device pixels. A step of a quarter more
 *  than one pixel looks the same on a slow breath or sway, and saves a fifth of the pictures,
 *  each of which costs the engine the same whatever moved. */
export const PICTURE_STEP_PX = 1.25;
/** ... or the opacity has changed by this much. */
export const OPACITY_STEP = 0.04;
/** At most this often, except on a keyframe. */
export const MIN_PICTURE_MS = 1000 / 30;
/** A keyframe gets a picture of its own unless the last one already shows it (within this). */
export const KEYFRAME_STEP_PX = 0.05;

/** Where the animated element reaches, relative to its transform's origin, in the units its
 *  transforms use, and how many device pixels one unit covers. Every move of a corner shows (a
 *  box's corners, a stroke's ends, a sharp turn of an outline); `edges` holds points of smooth
 *  outlines as x, y and the outline's unit normal there: an edge sliding along itself draws the
 *  same picture, so only its move across the edge shows. Drawn ink may lie up to `margin` beyond
 *  these points (a stroke's half width). */
export interface Reach {
  corners: readonly (readonly [number, number])[];
  edges?: Float64Array;
  margin?: number;
  pxPerUnit: number;
}

/** How different two poses look, in picture steps: 1 or more deserves a new picture. */
export function change(a: Pose, b: Pose, reach: Reach): number {
  return Math.max(driftSteps(a.matrix, 0, b.matrix, 0, reach), Math.abs(a.opacity - b.opacity) / OPACITY_STEP);
}

// How finely a loop's motion is sampled to find its next picture.
const SAMPLE_MS = 4;
// Values kept per sample: the six of the affine matrix, then the opacity.
const POSE_SIZE = 7;

/** One endless loop's pacing: from any moment of an iteration, when it next needs a picture. */
export interface LoopPlan {
  durationMs: number;
  /** The first moment after `fromMs` (ms into an iteration) at which the loop has moved a
   *  picture step from where it stood at `fromMs`, or reaches a keyframe that shows it elsewhere;
   *  counted on from `fromMs`, so it may pass the iteration's end. Undefined when it never does. */
  nextPictureAfter(fromMs: number): number | undefined;
}

// How far apart the figure shows under the two matrices kept at `a[at..]` and `b[bt..]`, in
// picture steps: the largest move of a corner or across an edge. Reads the arrays in place, so a
// search over samples allocates nothing. Each term is a seminorm of the matrices' difference, so
// the measure obeys the triangle inequality that the search's leaps rely on.
function driftSteps(a: ArrayLike<number>, at: number, b: ArrayLike<number>, bt: number, reach: Reach): number {
  const [l0, l1, l2, l3] = [a[at]! - b[bt]!, a[at + 1]! - b[bt + 1]!, a[at + 2]! - b[bt + 2]!, a[at + 3]! - b[bt + 3]!];
  const [t4, t5] = [a[at + 4]! - b[bt + 4]!, a[at + 5]! - b[bt + 5]!];
  let farthest = 0;
  for (const [x, y] of reach.corners) farthest = Math.max(farthest, Math.hypot(l0 * x + l2 * y + t4, l1 * x + l3 * y + t5));
  const edges = reach.edges;
  if (edges) {
    for (let i = 0; i + 3 < edges.length; i += 4) {
      const x = edges[i]!;
      const y = edges[i + 1]!;
      const across = (l0 * x + l2 * y + t4) * edges[i + 2]! + (l1 * x + l3 * y + t5) * edges[i + 3]!;
      farthest = Math.max(farthest, Math.abs(across));
    }
  }
  // Ink within `margin` of a point moves at most this much more than the point.
  if (reach.margin) farthest += reach.margin * Math.hypot(l0, l1, l2, l3);
  return (farthest * reach.pxPerUnit) / PICTURE_STEP_PX;
}

// The loop's poses every SAMPLE_MS, and how far the figure travels up to each of them, in
// picture steps (its move, as `driftSteps` counts it, and its opacity change, added sample by
// sample). The travel bounds the change between any two samples from above, so a search for the
// next picture can leap over a stretch in which the figure cannot have moved a step, and asks
// nothing of the allocator: a page asks for its next picture after every one it draws, all day.
class SampledLoop {
  readonly count: number;
  private readonly poses: Float64Array;
  private readonly travel: Float64Array;
  // Samples stored per lap when the duration is a whole number of samples (the samples of the
  // next lap are the same ones); otherwise two laps are stored and none repeats.
  private readonly lap: number;

  constructor(track: KeyframeTrack, durationMs: number, private readonly reach: Reach) {
    this.count = Math.ceil(durationMs / SAMPLE_MS);
    const repeats = Number.isInteger(durationMs / SAMPLE_MS);
    const stored = repeats ? this.count + 1 : 2 * this.count + 1;
    this.lap = repeats ? this.count : Infinity;
    this.poses = new Float64Array(stored * POSE_SIZE);
    for (let k = 0; k < stored; k += 1) {
      const at = k * SAMPLE_MS;
      const pose = track.poseAt(((at % durationMs) + durationMs) % durationMs / durationMs);
      this.poses.set(pose.matrix, k * POSE_SIZE);
      this.poses[k * POSE_SIZE + 6] = pose.opacity;
    }
    this.travel = new Float64Array(stored);
    for (let k = 1; k < stored; k += 1) this.travel[k] = this.travel[k - 1]! + this.changeBetween(k - 1, k);
  }

  private slot(k: number): number {
    return this.lap === Infinity ? k : k % this.lap;
  }

  /** How far the figure has travelled by sample `k`, counted from sample 0. */
  travelTo(k: number): number {
    if (this.lap === Infinity) return this.travel[k]!;
    return Math.floor(k / this.lap) * this.travel[this.lap]! + this.travel[k % this.lap]!;
  }

  private changeBetween(j: number, k: number): number {
    const p = this.poses;
    const [a, b] = [j * POSE_SIZE, k * POSE_SIZE];
    return driftSteps(p, a, p, b, this.reach) + Math.abs(p[a + 6]! - p[b + 6]!) / OPACITY_STEP;
  }

  /** How different sample `k` looks from `shown` (a pose as the samples keep it), in picture
   *  steps, as `change` counts them. */
  changeFrom(shown: Float64Array, k: number): number {
    const at = this.slot(k) * POSE_SIZE;
    const p = this.poses;
    return Math.max(driftSteps(p, at, shown, 0, this.reach), Math.abs(p[at + 6]! - shown[6]!) / OPACITY_STEP);
  }

  /** `pose` kept as the samples keep theirs. */
  static kept(pose: Pose): Float64Array {
    const kept = new Float64Array(POSE_SIZE);
    kept.set(pose.matrix);
    kept[6] = pose.opacity;
    return kept;
  }

  /** The first sample after `k` (up to `last`) by which the figure may have travelled `distance`. */
  firstReaching(k: number, distance: number, last: number): number | undefined {
    const goal = this.travelTo(k) + distance - 1e-9;
    if (this.travelTo(last) < goal) return undefined;
    let low = k + 1;
    let high = last;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.travelTo(middle) >= goal) high = middle;
      else low = middle + 1;
    }
    return low;
  }
}

export function loopPlan(track: KeyframeTrack, durationMs: number, reach: Reach): LoopPlan {
  const valid = durationMs > 0 && Number.isFinite(durationMs);
  const loop = valid ? new SampledLoop(track, durationMs, reach) : undefined;
  const poseAt = (ms: number) => track.poseAt((((ms % durationMs) + durationMs) % durationMs) / durationMs);
  const keys = valid ? track.offsets.filter((o) => o >= 0 && o < 1).map((o) => ({ at: o * durationMs, pose: track.poseAt(o) })) : [];
  return {
    durationMs,
    nextPictureAfter(fromMs) {
      if (!loop) return undefined;
      const from = ((fromMs % durationMs) + durationMs) % durationMs;
      const shown = poseAt(from);
      const kept = SampledLoop.kept(shown);
      const first = Math.floor(from / SAMPLE_MS) + 1;
      const last = first + loop.count;
      // A keyframe that shows the figure elsewhere gets its picture, however soon.
      let key: number | undefined;
      for (let lap = 0; lap <= 1 && key === undefined; lap += 1) {
        for (const { at, pose } of keys) {
          const when = at + lap * durationMs;
          if (when > from + 0.5 && when <= last * SAMPLE_MS && change(pose, shown, reach) * PICTURE_STEP_PX >= KEYFRAME_STEP_PX) {
            key = when;
            break;
          }
        }
      }
      // Otherwise the first sample, a picture's interval on, that has moved a step from `shown`:
      // a sample short of a step is at most its change plus the travel since, below one.
      let k: number | undefined = first;
      while (k * SAMPLE_MS - from < MIN_PICTURE_MS) k += 1;
      let step: number | undefined;
      while (k !== undefined && k <= last && (key === undefined || k * SAMPLE_MS < key)) {
        const moved = loop.changeFrom(kept, k);
        if (moved >= 1) {
          step = k * SAMPLE_MS;
          break;
        }
        k = loop.firstReaching(k, 1 - moved, last);
      }
      // The search stops short of the keyframe, so a step found comes before it.
      const next = step ?? key;
      return next === undefined ? undefined : fromMs + (next - from);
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

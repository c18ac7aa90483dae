// One endless keyframe animation as a function of time: where its element stands (transform and
// opacity) at any moment of an iteration, read from the same keyframes the engine plays.
import { IDENTITY, mix, parseTransform, type Affine } from "./affine";
import type { Easing } from "./timing-functions";

/** One keyframe as the style sheet writes it: an offset from 0 to 1 and the values it sets. */
export interface Keyframe {
  offset: number;
  transform?: string;
  opacity?: string;
}

export interface Pose {
  matrix: Affine;
  opacity: number;
}

interface Stop<T> {
  offset: number;
  value: T;
}

// One property's stops, with the resting value at 0 and 1 where the keyframes leave them out.
function stopsOf<T>(keyframes: readonly Keyframe[], read: (frame: Keyframe) => T | undefined, resting: T): Stop<T>[] {
  const stops: Stop<T>[] = [];
  for (const frame of keyframes) {
    const value = read(frame);
    if (value !== undefined) stops.push({ offset: frame.offset, value });
  }
  stops.sort((a, b) => a.offset - b.offset);
  if (stops[0]?.offset !== 0) stops.unshift({ offset: 0, value: resting });
  if (stops[stops.length - 1]?.offset !== 1) stops.push({ offset: 1, value: resting });
  return stops;
}

function valueAt<T>(stops: readonly Stop<T>[], progress: number, easing: Easing, blend: (a: T, b: T, amount: number) => T): T {
  for (let i = 1; i < stops.length; i += 1) {
    const to = stops[i]!;
    if (progress > to.offset) continue;
    const from = stops[i - 1]!;
    const span = to.offset - from.offset;
    if (span <= 0) return to.value;
    return blend(from.value, to.value, easing((progress - from.offset) / span));
  }
  return stops[stops.length - 1]!.value;
}

export interface KeyframeTrack {
  /** Where the element stands at a progress through one iteration, from 0 to 1. */
  poseAt(progress: number): Pose;
  /** The offsets of the keyframes, from 0 to 1. */
  offsets: readonly number[];
}

export function keyframeTrack(keyframes: readonly Keyframe[], easing: Easing): KeyframeTrack {
  const transforms = stopsOf<Affine>(keyframes, (frame) => (frame.transform === undefined ? undefined : parseTransform(frame.transform)), IDENTITY);
  const opacities = stopsOf<number>(
    keyframes,
    (frame) => {
      if (frame.opacity === undefined || frame.opacity === "") return undefined;
      const value = Number.parseFloat(frame.opacity);
      return Number.isFinite(value) ? value : undefined;
    },
    1,
  );
  const offsets = [...new Set(keyframes.map((frame) => frame.offset))].sort((a, b) => a - b);
  return {
    offsets,
    poseAt(progress) {
      return {
        matrix: valueAt(transforms, progress, easing, mix),
        opacity: valueAt(opacities, progress, easing, (a, b, amount) => a + (b - a) * amount),
      };
    },
  };
}

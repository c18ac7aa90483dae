// Which picture of the shared pet's atlases to show: the cell of a pose and frame, the pose that
// the latest care plays at a given moment, and the frame a sprite shows.
import { animalCell, petFramesPerPose, petPoseTables, type AnimalAtlasKind, type PetPose } from "../../figures/animal-atlas-cells";
import type { PetCareKind } from "../../session/records";

export interface AtlasRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface LatestCare {
  kind: PetCareKind;
  at: number;
}

/** The cat has its own atlas; every other kind is drawn from the dog's. */
export function atlasKind(kind: unknown): AnimalAtlasKind {
  return kind === "cat" ? "cat" : "dog";
}

function poseRow(pose: unknown): number {
  const row = petPoseTables.findIndex((entry) => entry.pose === pose);
  return row < 0 ? 0 : row;
}

/** The table entry of a pose; a pose the table lacks reads as idle. */
export function poseEntry(pose: unknown): (typeof petPoseTables)[number] {
  return petPoseTables[poseRow(pose)]!;
}

/** Frame numbers loop over the six columns; anything that is no finite number is column 0. */
function frameColumn(frame: number): number {
  if (!Number.isFinite(frame)) return 0;
  const column = Math.floor(frame) % petFramesPerPose;
  return column < 0 ? column + petFramesPerPose : column;
}

export function atlasRect(kind: unknown, pose: unknown, frame: number): AtlasRect {
  return animalCell(atlasKind(kind), poseRow(pose), frameColumn(frame));
}

// A care stamped further in the future than this is not believed.
export const FUTURE_CARE_TOLERANCE_MS = 2_000;
const CARE_LOOPS = 3;
const HAPPY_LOOPS = 2;
const CARE_POSES: readonly PetPose[] = ["feed", "play", "clean", "sleep"];

const loopMs = (pose: PetPose, loops: number) => poseEntry(pose).frameMs * petFramesPerPose * loops;

export interface PoseAt {
  pose: PetPose;
  // Milliseconds into the pose: they drive its frames.
  elapsed: number;
}

/**
 * The pose the latest care plays at `now`: its own pose for three loops, then two loops of joy
 * (sleep goes straight back to idle after two loops of its own), then idle on the wall clock.
 */
export function petPoseAt(last: LatestCare | undefined, now: number, quiet = false): PoseAt {
  const idle: PoseAt = { pose: "idle", elapsed: now };
  const age = last === undefined ? Infinity : now - last.at;
  if (quiet || !Number.isFinite(age) || age < -FUTURE_CARE_TOLERANCE_MS || !CARE_POSES.includes(last!.kind)) return idle;
  const d = Math.max(0, age);
  const care = last!.kind;
  if (care === "sleep") return d < loopMs("sleep", 2) ? { pose: "sleep", elapsed: d } : idle;
  const careLength = loopMs(care, CARE_LOOPS);
  if (d < careLength) return { pose: care, elapsed: d };
  if (d < careLength + loopMs("happy", HAPPY_LOOPS)) return { pose: "happy", elapsed: d - careLength };
  return idle;
}

/** The frame of a pose `t` milliseconds in; a still sprite shows the first. */
export function spriteFrame(pose: PetPose, t: number, animating: boolean): number {
  if (!animating) return 0;
  return frameColumn(t / poseEntry(pose).frameMs);
}

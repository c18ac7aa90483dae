// What a figure reads of a profile. A profile from the partner is outside input, so a missing
// record or a field of the wrong type falls back to the plain look.
import { readProfile } from "../session/profile-reader";
import type { Activity, Mood, ProfileColor } from "../session/records";

export type FigureKind = "cloud" | "cool-cat";

export interface FigureProfile {
  kind: FigureKind;
  mood: Mood;
  activity: Activity;
  color: ProfileColor;
}

export function readFigureProfile(profile: unknown): FigureProfile {
  const { avatar, mood, activity, color } = readProfile(profile);
  return { kind: avatar, mood, activity, color };
}

// A pose names a class and the label; anything that is not a plain lower-case word stands idle.
export function readPose(pose: unknown): string {
  return typeof pose === "string" && /^[a-z_]{1,24}$/.test(pose) ? pose : "idle";
}

// What every figure takes: the pose to act out, the panel card's larger frame, and the profile
// (any value: it is read tolerantly).
export interface FigureProps {
  pose?: string;
  large?: boolean;
  profile?: unknown;
}

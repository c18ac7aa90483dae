// What a figure reads of a profile, read tolerantly: a profile from the partner is outside input,
// so a missing record or a field of the wrong type falls back to the plain look.
import { Activities, Moods, ProfileColors, type Activity, type Mood, type ProfileColor } from "../session/records";

export type FigureKind = "cloud" | "cool-cat";

export interface FigureProfile {
  kind: FigureKind;
  mood: Mood;
  activity: Activity;
  color: ProfileColor;
}

function oneOf<T extends string>(values: readonly T[], value: unknown, fallback: T): T {
  return typeof value === "string" && (values as readonly string[]).includes(value) ? (value as T) : fallback;
}

function field(record: unknown, key: string): unknown {
  return typeof record === "object" && record !== null ? (record as Record<string, unknown>)[key] : undefined;
}

export function readFigureProfile(profile: unknown): FigureProfile {
  return {
    kind: field(profile, "avatar") === "cool-cat" ? "cool-cat" : "cloud",
    mood: oneOf(Moods, field(profile, "mood"), "normal"),
    activity: oneOf(Activities, field(profile, "activity"), "free"),
    color: oneOf(ProfileColors, field(profile, "color"), "peach"),
  };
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

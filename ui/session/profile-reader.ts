// Reads a profile from outside input as a whole `Profile`: a field of the wrong type takes the
// default profile's value, so a figure always has a look and the editor something it can send.
import { Activities, Avatars, defaultProfile, Moods, ProfileColors, type Profile } from "./records";

function oneOf<T extends string>(values: readonly T[], value: unknown, fallback: T): T {
  return typeof value === "string" && (values as readonly string[]).includes(value) ? (value as T) : fallback;
}

function time(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

export function readProfile(value: unknown): Profile {
  const base = defaultProfile();
  if (typeof value !== "object" || value === null) return base;
  const p = value as Record<string, unknown>;
  return {
    avatar: oneOf(Avatars, p.avatar, base.avatar),
    nickname: typeof p.nickname === "string" ? p.nickname : base.nickname,
    color: oneOf(ProfileColors, p.color, base.color),
    mood: oneOf(Moods, p.mood, base.mood),
    activity: oneOf(Activities, p.activity, base.activity),
    expires: time(p.expires, base.expires),
    updated: time(p.updated, base.updated),
  };
}

// Reads a profile from outside input as a whole `Profile`: a field of the wrong type takes the
// default profile's value, so a figure always has a look and the editor something it can send.
import { Activities, Avatars, defaultProfile, Moods, ProfileColors, type Profile } from "./records";
import { finite, members, oneOf, text } from "./wire/read-fields";

export function readProfile(value: unknown): Profile {
  const base = defaultProfile();
  const p = members(value);
  return {
    avatar: oneOf(Avatars, p.avatar, base.avatar),
    nickname: text(p.nickname, base.nickname),
    color: oneOf(ProfileColors, p.color, base.color),
    mood: oneOf(Moods, p.mood, base.mood),
    activity: oneOf(Activities, p.activity, base.activity),
    expires: finite(p.expires, base.expires),
    updated: finite(p.updated, base.updated),
  };
}

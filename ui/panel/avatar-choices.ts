// The choices the status editor offers for one's own figure: characters, cloud colours and how
// long a shared status lasts, in the order of config/shared/profile-words.json.
import {
  AvatarTexts,
  ColorLabels,
  DefaultStatusDuration,
  StatusDurationLabels as DurationLabels,
  StatusDurations,
} from "../tables/generated/profile-words";
import { Avatars, ProfileColors, type Avatar, type ProfileColor } from "../session/records";

export const AvatarChoices: ReadonlyArray<Readonly<{ avatar: Avatar; name: string; description: string }>> = Object.freeze(
  Avatars.map((avatar) => Object.freeze({ avatar, ...AvatarTexts[avatar] })),
);

export const ColorChoices: ReadonlyArray<Readonly<{ color: ProfileColor; label: string }>> = Object.freeze(
  ProfileColors.map((color) => Object.freeze({ color, label: ColorLabels[color] })),
);

export { StatusDurations };
export type StatusDuration = (typeof StatusDurations)[number];
export const DEFAULT_STATUS_DURATION: StatusDuration = DefaultStatusDuration;
export const StatusDurationLabels: Readonly<Record<StatusDuration, string>> = Object.freeze({ ...DurationLabels });

export function avatarName(avatar: unknown): string {
  return AvatarChoices.find((c) => c.avatar === avatar)?.name ?? "";
}

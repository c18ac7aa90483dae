// The choices the status editor offers for one's own figure: characters, cloud colours and how
// long a shared status lasts.
import type { Avatar, ProfileColor } from "../session/records";

export const AvatarChoices: ReadonlyArray<Readonly<{ avatar: Avatar; name: string; description: string }>> = Object.freeze([
  { avatar: "cloud", name: "奶油云朵", description: "柔软陪伴" },
  { avatar: "cool-cat", name: "B · 高冷猫系", description: "冷淡外表，偷偷关心" },
]);

export const ColorChoices: ReadonlyArray<Readonly<{ color: ProfileColor; label: string }>> = Object.freeze([
  { color: "peach", label: "桃子奶油" },
  { color: "sage", label: "鼠尾草绿" },
  { color: "lavender", label: "薰衣草紫" },
]);

export const StatusDurations = [30, 60, 120, 480] as const;
export type StatusDuration = (typeof StatusDurations)[number];
export const DEFAULT_STATUS_DURATION: StatusDuration = 60;
export const StatusDurationLabels: Readonly<Record<StatusDuration, string>> = Object.freeze({
  30: "30 分钟",
  60: "1 小时",
  120: "2 小时",
  480: "8 小时",
});

export function avatarName(avatar: unknown): string {
  return AvatarChoices.find((c) => c.avatar === avatar)?.name ?? "";
}

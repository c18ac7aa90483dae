// The kinds of shared day, in the order of the kind menu, with their labels and list symbols.
import type { DayKind } from "../../session/records";

export const DayKindLabels: Readonly<Record<DayKind, { label: string; symbol: string }>> = Object.freeze({
  together: { label: "在一起", symbol: "▦" },
  meet: { label: "下次见面", symbol: "♡" },
  birthday: { label: "生日", symbol: "♧" },
  anniversary: { label: "纪念日", symbol: "▦" },
});

// Only birthdays and anniversaries come back every year.
export const canRepeat = (kind: DayKind): boolean => kind === "birthday" || kind === "anniversary";

// How many days ahead a reminder shows, with the menu's words.
export const ReminderChoices: ReadonlyArray<readonly [0 | 1 | 3 | 7, string]> = [
  [0, "当天"],
  [1, "1 天"],
  [3, "3 天"],
  [7, "7 天"],
];

// What the list says of each day and which days remind: the countdown of an accepted day, and
// the reminder lines of the days now within their reminder window. A day whose date is no real
// date (the service's record, read as it came) counts nothing and reminds of nothing.
import { countdownText, daysUntil } from "../../session/dates";
import type { DateText, SharedDay } from "../../session/records";
import { DateString } from "../../session/schemas";

export const PENDING_TEXT = "等待双方确认";
export const UNREADABLE_DATE = "日期无法显示";

const readableDate = (day: SharedDay) => DateString.safeParse(day.date).success;

// The line under a day's title.
export function dayLine(day: SharedDay, todayText: DateText): string {
  if (!day.accepted) return PENDING_TEXT;
  return readableDate(day) ? countdownText(day, todayText) : UNREADABLE_DATE;
}

// The accepted days other than "together" whose next date is within their `remind` days.
export function remindedDays(days: readonly SharedDay[], todayText: DateText): SharedDay[] {
  return days.filter((day) => {
    if (!day.accepted || day.kind === "together" || !readableDate(day)) return false;
    const n = daysUntil(day, todayText);
    return n >= 0 && n <= day.remind;
  });
}

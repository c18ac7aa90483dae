// Day arithmetic on YYYY-MM-DD texts. Both ends of a count are midnight UTC, so the result
// counts calendar days and a change of the local clock never moves it.
import type { DateText, DayKind } from "./records";

const DAY_MS = 86_400_000;

function twoDigits(n: number): string {
  return String(n).padStart(2, "0");
}

// The local calendar date of a moment.
export function today(moment: Date | number = Date.now()): DateText {
  const d = new Date(moment);
  return `${d.getFullYear()}-${twoDigits(d.getMonth() + 1)}-${twoDigits(d.getDate())}`;
}

// Midnight UTC at the start of the date, in milliseconds since the Unix epoch.
export function dayValue(date: DateText): number {
  return Date.parse(`${date}T00:00:00Z`);
}

function isLeapYear(year: number): boolean {
  return year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
}

// This year's date of a yearly day; 29 February falls back to 28 February in common years.
function occurrence(year: number, monthDay: string): DateText {
  const md = monthDay === "02-29" && !isLeapYear(year) ? "02-28" : monthDay;
  return `${String(year).padStart(4, "0")}-${md}`;
}

export interface CountedDay {
  date: DateText;
  annual: boolean;
}

export function daysUntil(day: CountedDay, todayText: DateText = today()): number {
  let target = day.date;
  if (day.annual) {
    const year = Number(todayText.slice(0, 4));
    const monthDay = day.date.slice(5);
    target = occurrence(year, monthDay);
    if (target < todayText) target = occurrence(year + 1, monthDay);
  }
  return Math.round((dayValue(target) - dayValue(todayText)) / DAY_MS);
}

export function countdownText(day: CountedDay & { kind: DayKind | string }, todayText: DateText = today()): string {
  const n = daysUntil(day, todayText);
  if (day.kind === "together") return n <= 0 ? `在一起第 ${1 - n} 天` : `还有 ${n} 天开始我们的故事`;
  if (n === 0) return "就是今天";
  return n > 0 ? `还有 ${n} 天` : `已经过去 ${-n} 天`;
}

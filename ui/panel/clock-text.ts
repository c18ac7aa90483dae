// Local times as the panel shows them (zh-CN). A time that is not a valid moment gives an
// empty text instead of throwing, since times come from outside records.
function format(ms: number, options: Intl.DateTimeFormatOptions): string {
  if (!Number.isFinite(ms)) return "";
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleString("zh-CN", options);
}

// Hour and minute, two digits each.
export function clockText(ms: number): string {
  return format(ms, { hour: "2-digit", minute: "2-digit" });
}

export function dateText(ms: number): string {
  return format(ms, { year: "numeric", month: "numeric", day: "numeric" });
}

// Numeric month and day with two-digit hour and minute.
export function monthDayClockText(ms: number): string {
  return format(ms, { month: "numeric", day: "numeric", hour: "2-digit", minute: "2-digit" });
}

// The short time of the room's messages, tasks and photos: month/day hour:minute on the
// 24-hour clock in the local time zone, e.g. 3/14 09:05.
const shortTime = new Intl.DateTimeFormat("zh-CN", {
  month: "numeric",
  day: "numeric",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

export function formatShortTime(at: number): string {
  return Number.isFinite(at) ? shortTime.format(new Date(at)) : "";
}

// What the pet window's envelope and badges show, derived from the snapshot at every render.
import { daysUntil, today } from "../session/dates";
import type { PetDay, PetGame } from "./pet-snapshot";

// The game badge's words, or "" when no game waits or the user is not to be disturbed.
export function gameBadgeText(game: PetGame | undefined, dnd: boolean, busy: boolean): string {
  if (!game || dnd || busy || (game.phase !== "invited" && game.phase !== "playing")) return "";
  if (game.phase === "playing") return "♡ 继续这局默契翻牌";
  return game.isCreator ? "♡ 等对方一起翻牌" : "♡ 对方邀你一起翻牌";
}

// The accepted day that comes next (today included); the earlier in the list between equals.
// "together" counts up from the first day, so it never waits ahead.
export function nextDay(days: readonly PetDay[], todayText: string = today()): PetDay | undefined {
  let best: PetDay | undefined;
  let bestDays = Infinity;
  for (const day of days) {
    if (!day.accepted || day.kind === "together") continue;
    const n = daysUntil(day, todayText);
    if (n >= 0 && n < bestDays) {
      best = day;
      bestDays = n;
    }
  }
  return best;
}

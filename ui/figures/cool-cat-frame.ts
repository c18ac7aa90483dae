// Which picture of the cool-cat atlas shows a pose: the pose first, then the activity of an idle
// figure, then its mood.
import { readFigureProfile } from "./figure-input";

const ByPose: Readonly<Record<string, number>> = Object.freeze({
  hug: 1,
  hug_back: 1,
  pat: 2,
  miss: 3,
  water: 4,
  poke: 5,
  poke_back: 5,
  meal: 6,
  rest: 7,
  night: 8,
});

const ByActivity: Readonly<Record<string, number>> = Object.freeze({ rest: 8, meeting: 12, focus: 13 });

const ByMood: Readonly<Record<string, number>> = Object.freeze({ normal: 0, happy: 9, sad: 10, tired: 11, miss: 3 });

function lookup(table: Readonly<Record<string, number>>, key: string): number | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

export function coolCatFrame(pose: string, profile?: unknown): number {
  const look = readFigureProfile(profile);
  return lookup(ByPose, pose) ?? lookup(ByActivity, look.activity) ?? lookup(ByMood, look.mood) ?? 0;
}

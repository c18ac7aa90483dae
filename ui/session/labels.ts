// Chinese labels of the moods and activities of a profile and the caption of each action kind.
// The key order is the order in which screens list them.
import * as ProfileWords from "../tables/generated/profile-words";
import type { ActionKind } from "./action-kinds";
import type { Activity, Mood } from "./records";

// From config/shared/profile-words.json, which the program's menus read too.
export const MoodLabels: Readonly<Record<Mood, string>> = Object.freeze({ ...ProfileWords.MoodLabels });
export const ActivityLabels: Readonly<Record<Activity, string>> = Object.freeze({ ...ProfileWords.ActivityLabels });

export const ActionCaptions: Readonly<Record<ActionKind, string>> = Object.freeze({
  pat: "给你摸摸头",
  miss: "对方想你啦",
  water: "记得喝点水",
  meal: "再忙也要好好吃饭",
  rest: "一起歇一会儿",
  night: "今晚做个好梦",
  drawing: "收到一幅小画",
  card: "收到一张历史纸条",
  card_reply: "收到历史纸条回复",
  hug: "收到一个抱抱",
  hug_back: "对方回抱了你",
  poke: "有人轻轻戳了你",
  poke_back: "对方戳回来啦",
  note: "收到一张小纸条",
  note_reply: "收到纸条回复",
});

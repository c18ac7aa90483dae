// The eight instant care actions in display order; the first four are always shown.
// The character gallery lists its care poses from the same table.
import type { InstantKind } from "../session/action-kinds";

export interface CareAction {
  kind: InstantKind;
  icon: string;
  label: string;
  caption: string;
}

export const CareActions: ReadonlyArray<Readonly<CareAction>> = Object.freeze([
  { kind: "hug", icon: "\u2661", label: "抱抱", caption: "给你一个拥抱" },
  { kind: "pat", icon: "\u2601", label: "摸摸头", caption: "今天也辛苦啦" },
  { kind: "miss", icon: "\u2665", label: "想你了", caption: "探头看看你" },
  { kind: "water", icon: "\u2615", label: "喝点水", caption: "递来一杯温水" },
  { kind: "poke", icon: "\u261e", label: "戳戳", caption: "轻轻打个招呼" },
  { kind: "meal", icon: "\u2667", label: "好好吃饭", caption: "再忙也要吃饭" },
  { kind: "rest", icon: "\u263e", label: "歇一会儿", caption: "一起伸个懒腰" },
  { kind: "night", icon: "\u2727", label: "晚安", caption: "今晚做个好梦" },
] as const);

export const ALWAYS_SHOWN_CARE = 4;

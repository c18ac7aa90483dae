import { isLetterKind } from "../action-kinds";
import type { Action } from "../records";
import { INSTANT_ACTION_CAP } from "./session-context";

// A received instant action joins the list: unexpired letters all stay, instant actions keep
// only the newest 20.
export function mergeInstantAction(list: readonly Action[], action: Action, now: number = Date.now()): Action[] {
  const letters = list.filter((a) => isLetterKind(a.kind) && a.expires > now);
  const others = list.filter((a) => !isLetterKind(a.kind) && a.expires > now);
  others.push(action);
  return [...letters, ...others.slice(-INSTANT_ACTION_CAP)];
}

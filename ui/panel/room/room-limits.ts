// Maximum lengths of the room's input fields, in UTF-16 code units as a field counts them (the
// limits of config/shared/text-limits.json, which the relay checks too).
import { TextLimits } from "../../tables/generated/text-limits";

export const CHAT_MAX = TextLimits.messageText;
export const SEARCH_MAX = TextLimits.searchQuery;
export const MEMORY_MAX = TextLimits.memoryText;
export const DAY_TITLE_MAX = TextLimits.dayTitle;
export const TASK_GOAL_MAX = TextLimits.goalText;
export const TASK_TALK_MAX = TextLimits.messageText;
export const TASK_SHARE_MAX = TextLimits.shareText;
export const TASK_STEP_MAX = TextLimits.agreementText;

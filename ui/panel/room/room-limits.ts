// Maximum lengths of the room's input fields, in UTF-16 code units as a field counts them.
export const CHAT_MAX = 2000;
export const SEARCH_MAX = 100;
export const MEMORY_MAX = 300;
export const DAY_TITLE_MAX = 24;
export const TASK_GOAL_MAX = 500;
export const TASK_TALK_MAX = 2000;
export const TASK_SHARE_MAX = 500;
export const TASK_STEP_MAX = 300;

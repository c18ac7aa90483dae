import { ownLookup } from "./own-lookup";

// Codes of the shared room, the assistant, the shared pet, the mini game and retired features.
export const RoomErrorMessages: Readonly<Record<string, string>> = Object.freeze({
  FEATURE_RETIRED: "这项功能已收起，请更新到精简版后使用聊天、宠物与我们",
  AI_NO_CONTEXT: "还没有可整理的共同聊天，先聊一点你们的小事吧",
  AI_UNCONFIGURED: "AI还没连接好，普通聊天和养成仍可使用",
  AI_PERMISSION: "需要双方开启聊天AI授权；破冰任务需要对方允许并接受",
  AI_AUTH: "AI连接验证失败，请联系群主",
  AI_BALANCE: "AI服务余额不足，请联系群主",
  AI_RATE_LIMIT: "AI服务繁忙，稍后再试",
  AI_UNAVAILABLE: "AI暂时连接不上，请稍后重试",
  AI_RESPONSE_INVALID: "AI这次没有正确完成回答，请重试",
  AI_QUOTA: "今天的共同AI体验额度已用完",
  AI_BUSY: "小助手正在处理，请稍等",
  AI_CANCELLED: "授权或内容已改变，这次AI回答已取消",
  ROOM_LIMIT: "记录已达上限，请先清理旧内容",
  ROOM_INVALID: "这项操作已失效或不属于你",
  PET_ALREADY_CARED: "今天已经做过这项照顾啦",
  MINI_WAIT: "等待另一方完成或结束当前游戏",
});

export const ErrorMessages: Readonly<Record<string, string>> = Object.freeze({
  ...RoomErrorMessages,
  PROOF_INVALID: "设备验证未完成，请重试",
  KEYCHAIN_ERROR: "无法读取或保存系统凭据，请检查系统授权后重试",
  NETWORK_ERROR: "无法连接验证服务，请检查网络后重新连接",
  SERVER_INVALID: "服务响应未通过验证，请检查服务地址或版本",
  UPDATE_REQUIRED: "请将两端应用与联机服务一起更新到 0.8.0",
  UNAUTHORIZED: "身份验证失败",
  NOT_PAIRED: "请先配对",
  CODE_EXPIRED: "配对码无效或已过期",
  GARDEN_WAITING: "已经有一盆花在等我们啦",
  GARDEN_FULL: "花册已收集满 24 朵花",
  GARDEN_CHANGED: "花园状态已变化，请查看最新状态",
  GARDEN_WATERED: "今天已经浇过水啦，明天再来看看",
  GARDEN_NOT_BLOOMED: "花还在长大，开花后再送给对方吧",
  WAITING: "已有等待确认的请求",
  PAIRED: "设备已经配对",
  REJECTED: "配对请求被拒绝",
  OFFLINE: "对方离线，未发送",
  UNAVAILABLE: "对方暂不接收互动",
  RATE_LIMIT: "操作太频繁，请稍后再试",
  INVALID: "内容或操作无效",
  UNSUPPORTED: "服务暂不提供这项功能",
  EXPIRED: "事件已过期",
  REVOKED: "配对已解除",
  CAPACITY: "服务繁忙，请稍后重试",
  TIMEOUT: "未收到确认，请核实后再操作",
  DISCONNECTED: "连接已断开，未自动重发",
});

const CONNECT_FAILED = "连接未完成，请检查服务并重试";
const LOGIN_REFUSED = "身份验证失败";
const ROOM_ANSWER_FAILED = "这次回答未完成，请稍后重试";

// A failed connection attempt: native texts that are no code get the general message.
export function connectFailureText(failure: string): string {
  return ownLookup(ErrorMessages, failure) ?? CONNECT_FAILED;
}

// The service refused the login.
export function loginRefusalText(code: unknown): string {
  return ownLookup(ErrorMessages, code) ?? LOGIN_REFUSED;
}

// A failed command or request: a text the table lacks is shown as it came.
export function commandFailureText(failure: string): string {
  return ownLookup(ErrorMessages, failure) ?? failure;
}

// The assistant's last failure as the room reports it.
export function roomErrorText(code: unknown): string {
  return ownLookup(RoomErrorMessages, code) ?? ROOM_ANSWER_FAILED;
}

import type { RoomTask } from "../../session/records";

export const TaskPhaseLabels: Readonly<Record<RoomTask["phase"], string>> = Object.freeze({
  draft: "准备委托",
  pending: "等TA接受",
  active: "交流中",
  declined: "TA暂时不想聊",
  closed: "已结束",
  agreed: "形成小约定",
});

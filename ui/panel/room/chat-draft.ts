// The chat box's last send: the draft is emptied when the message with its id shows up in the
// chat from the user, unless more was typed since.
import type { RoomMessage } from "../../session/records";

export interface PendingChat {
  id: string;
  text: string;
  draft: string;
}

export function chatArrived(pending: PendingChat, chat: readonly RoomMessage[], self: string): boolean {
  return chat.some((m) => m.id === pending.id && m.sender === self);
}

// When the room's assistant buttons may be pressed, and the requests they send.
import type { Room } from "../../session/records";

export type AssistPurpose = "memory" | "dates" | "recall";

// Both partners' chat consent, a configured assistant, nothing running and a live session.
export function assistantAvailable(connected: boolean, room: Room): boolean {
  return connected && !room.busy && room.mine.chatAI && room.peer.chatAI && room.aiReady;
}

export const assistRequest = (purpose: AssistPurpose) => ({ op: "ai.assist", purpose }) as const;

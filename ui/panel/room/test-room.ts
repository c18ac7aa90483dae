// The room record of the component and logic tests: my own id "me", every consent on, an
// assistant ready and nothing in the lists.
import type { Room } from "../../session/records";

export function testRoom(fields: Partial<Room> = {}): Room {
  return {
    self: "me",
    mine: { chatAI: true, tasks: true },
    peer: { chatAI: true, tasks: true },
    aiReady: true,
    quota: { used: 0, limit: 3 },
    busy: false,
    chat: [],
    memories: [],
    tasks: [],
    ...fields,
  };
}

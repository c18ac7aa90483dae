import type { Room, Snapshot } from "../../session/records";
import type { Send } from "../compose-state";

// What every block of the room is given: the snapshot, its room record and the command road.
export interface RoomBlockProps {
  s: Snapshot;
  room: Room;
  send: Send;
}

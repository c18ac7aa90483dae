// What belongs to the current pairing, cleared on a pairing change, a revocation, a reconnection,
// a state time-out or a loss of the connection.
import type { Snapshot } from "../records";

// Returns the snapshot without its pairing-bound state; connection flags, profiles and texts stay.
export function clearPairingState(snapshot: Snapshot): Snapshot {
  const s: Snapshot = { ...snapshot, actions: [], days: [], receipts: {}, receiptOrder: [], reads: [], replied: [] };
  delete s.delivery;
  delete s.outbound;
  delete s.game;
  delete s.garden;
  delete s.room;
  delete s.place;
  delete s.peerPlace;
  delete s.code;
  delete s.request;
  return s;
}

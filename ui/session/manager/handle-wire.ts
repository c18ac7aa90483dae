// The `wire` handler: reads each inbound message at the boundary, lets the connection and the
// request layer take theirs, applies the others' new state, sends their acknowledgements and
// publishes once. A dropped message sends and publishes nothing.
import { randomUuid } from "../uuid";
import { readWireMessage } from "../wire/read-messages";
import { loginAnswered, transportClosed } from "./connection";
import { applyInbound } from "./inbound";
import type { ResultMessage } from "./request-layer";
import type { SessionContext } from "./session-context";

export async function handleWire(session: SessionContext, payload: unknown): Promise<void> {
  const message = readWireMessage(payload);
  if (message.type === "transport.closed") return transportClosed(session);
  if (message.type === "result") {
    const result = message.result as ResultMessage;
    if (result.rid === "auth") return loginAnswered(session, result);
    session.requests.settle(result);
    return;
  }
  const change = applyInbound(
    { snapshot: session.snapshot, seenLetterIds: session.seenLetterIds, hidden: session.hidden, now: session.now(), newId: randomUuid },
    message,
  );
  if (message.type === "state") {
    // The session is connected: no more waiting for a state, and the back-off starts afresh.
    session.cancelStateTimer();
    session.cancelReconnectTimer();
    session.attempts = 0;
  }
  if (change === undefined) return;
  session.snapshot = change.snapshot;
  session.seenLetterIds = change.seenLetterIds;
  for (const id of change.acks) acknowledge(session, id);
  await session.publish();
}

// Sends an acknowledgement without waiting; it is not repeated when it fails.
function acknowledge(session: SessionContext, id: string): void {
  session.requests.sendRequest({ op: "action.ack", id, phase: "received" }).catch(() => {});
}

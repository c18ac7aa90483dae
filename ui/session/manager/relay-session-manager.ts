// The script of the hidden session window: the only client of the relay service and the owner
// of the whole session state, which it publishes after every change.
import { listen } from "../../shell";
import { installClientErrorListeners, recordClientError } from "./client-errors";
import { connectRelay } from "./connection";
import { handleControl } from "./control";
import { handleWire } from "./handle-wire";
import { readNativeInfo } from "./native-info";
import { SessionContext, type SessionOptions } from "./session-context";

export const SWEEP_INTERVAL_MS = 1000;

// Starts the session window. Settles once the first connection attempt has been made; fails
// when `native_info`, listening to an event or the first publish fails.
export async function RelaySessionManager(options: SessionOptions = {}): Promise<void> {
  const info = await readNativeInfo();
  const session = new SessionContext(info.server, info.hidden, options);
  session.reportUnhandled = () => recordClientError(session.telemetry, "UNHANDLED_REJECTION");

  installClientErrorListeners(window, session.telemetry);
  // Handlers never leave a rejection behind: a failure ends as the record an unhandled
  // rejection would make.
  await listen("wire", (payload) => {
    handleWire(session, payload).catch(session.reportUnhandled);
  });
  await listen("control", (payload) => {
    handleControl(session, payload).catch(session.reportUnhandled);
  });
  setInterval(() => sweepExpiredActions(session), SWEEP_INTERVAL_MS);
  await connectRelay(session);
}

function sweepExpiredActions(session: SessionContext): void {
  const now = session.now();
  const kept = session.snapshot.actions.filter((action) => action.expires > now);
  if (kept.length === session.snapshot.actions.length) return;
  session.snapshot.actions = kept;
  session.publishInBackground();
}

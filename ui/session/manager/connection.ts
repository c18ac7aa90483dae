// The connection lifecycle: one attempt at a time, the wait for the first `state`, back-off
// after failures and losses, and the answer to the login.
import { invoke } from "../../shell";
import { logDiagnostic } from "./log-diagnostic";
import { connectFailureText, loginRefusalText } from "../error-messages";
import { setOrDelete } from "../../base/set-or-delete";
import { failureMessage, MAX_RECONNECT_ATTEMPTS, type SessionContext } from "./session-context";
import type { ResultMessage } from "./request-layer";

export const STATE_WAIT_MS = 10_000;
export const BACKOFF_BASE_MS = 1000;
export const BACKOFF_CAP_MS = 30_000;
export const BACKOFF_JITTER_MS = 500;

const STATE_TIMEOUT_TEXT = "连接状态同步超时，正在重试";
const GAVE_UP_TEXT = "多次连接失败，请检查服务并点击重新连接";

// One connection attempt. Connection failures end in the snapshot and in a scheduled retry;
// only a failed publish reaches the caller. The attempt flag is cleared on every path, and an
// attempt that breaks at its opening publish still arms the next one, or reconnection would
// stop for good.
export async function connectRelay(session: SessionContext): Promise<void> {
  if (session.attemptInProgress || session.suspended) return;
  session.attemptInProgress = true;
  try {
    session.cancelStateTimer();
    session.snapshot.connecting = true;
    delete session.snapshot.error;
    try {
      await session.publish();
    } catch (error) {
      scheduleReconnect(session);
      throw error;
    }

    let failure: unknown;
    let opened = false;
    try {
      await invoke("socket_open");
      opened = true;
    } catch (error) {
      failure = error;
    }

    if (opened) {
      if (!session.snapshot.connected && !session.suspended) armStateTimer(session);
      return;
    }
    const s = session.snapshot;
    s.connected = false;
    s.connecting = false;
    s.error = connectFailureText(failureMessage(failure));
    logDiagnostic("NETWORK_ERROR");
    try {
      await session.publish();
    } finally {
      scheduleReconnect(session);
    }
  } finally {
    session.attemptInProgress = false;
  }
}

function armStateTimer(session: SessionContext): void {
  session.cancelStateTimer();
  session.stateTimer = setTimeout(() => {
    session.stateTimer = undefined;
    stateWaitExpired(session).catch((error: unknown) => session.reportUnhandled(error));
  }, STATE_WAIT_MS);
}

async function stateWaitExpired(session: SessionContext): Promise<void> {
  if (session.snapshot.connected || session.suspended) return;
  session.snapshot.error = STATE_TIMEOUT_TEXT;
  session.resetSessionState();
  session.requests.rejectAllPending();
  try {
    await session.publish();
  } finally {
    // The silent socket is closed and the retry armed even when the publish failed.
    await invoke("socket_close").catch(() => {});
    scheduleReconnect(session);
  }
}

// Arms the next reconnection, or gives up after ten since the last reset.
export function scheduleReconnect(session: SessionContext): void {
  if (session.suspended) return;
  if (session.attempts >= MAX_RECONNECT_ATTEMPTS) {
    session.snapshot.connecting = false;
    session.snapshot.error = GAVE_UP_TEXT;
    session.publishInBackground();
    return;
  }
  session.cancelReconnectTimer();
  const delay =
    Math.min(BACKOFF_CAP_MS, BACKOFF_BASE_MS * 2 ** session.attempts) + session.random() * BACKOFF_JITTER_MS;
  session.attempts += 1;
  session.reconnectTimer = setTimeout(() => {
    session.reconnectTimer = undefined;
    connectRelay(session).catch((error: unknown) => session.reportUnhandled(error));
  }, delay);
}

// The current connection ended.
export async function transportClosed(session: SessionContext): Promise<void> {
  session.cancelStateTimer();
  const s = session.snapshot;
  s.connected = false;
  s.peerOnline = false;
  s.peerAvailable = false;
  s.connecting = true;
  logDiagnostic("TRANSPORT_ERROR");
  session.resetSessionState();
  session.requests.rejectAllPending();
  try {
    await session.publish();
  } finally {
    scheduleReconnect(session);
  }
}

// The service's answer to the native login. Success changes nothing: the session counts as
// connected only with the first `state`.
export async function loginAnswered(session: SessionContext, message: ResultMessage): Promise<void> {
  if (message.ok === true) return;
  const trace = typeof message.traceId === "string" ? message.traceId : undefined;
  setOrDelete(session.snapshot, "traceId", trace);
  session.snapshot.error = loginRefusalText(message.error);
  logDiagnostic("AUTH_ERROR", trace);
  await session.publish();
}

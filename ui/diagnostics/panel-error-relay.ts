import { useEffect } from "react";
import { inShell } from "../shell";
import { sendCommand } from "../session/send-command";
import type { SessionCommand } from "../session/schemas";
import type { ClientErrorCode } from "../session/telemetry-schemas";

// One report per code in this time: a script error that repeats (a failing timer or frame
// callback) is passed on once, not hundreds of times into the session window's request slots.
export const RELAY_INTERVAL_MS = 10_000;

export type RelaySend = (command: SessionCommand) => Promise<unknown>;

// Passes a code on unless the same code went out less than RELAY_INTERVAL_MS ago. Nothing it does
// may fail: a failure of its own would raise a new error or rejection and feed these listeners.
export function createErrorRelay(send: RelaySend, now: () => number = Date.now): (code: ClientErrorCode) => void {
  const last = new Map<ClientErrorCode, number>();
  return (code) => {
    const at = now();
    const previous = last.get(code);
    if (previous !== undefined && at - previous < RELAY_INTERVAL_MS) return;
    last.set(code, at);
    try {
      send({ op: "ui.client.error", code }).catch(() => {});
    } catch {
      // the bridge went away; there is nobody to tell
    }
  };
}

// Passes the panel's script errors and unhandled rejections to the session window, which
// records them. Only inside the desktop shell.
export function usePanelErrorRelay(): void {
  useEffect(() => {
    if (!inShell) return;
    const relay = createErrorRelay(sendCommand);
    const onError = () => relay("CLIENT_ERROR");
    const onRejection = () => relay("UNHANDLED_REJECTION");
    window.addEventListener("error", onError);
    window.addEventListener("unhandledrejection", onRejection);
    return () => {
      window.removeEventListener("error", onError);
      window.removeEventListener("unhandledrejection", onRejection);
    };
  }, []);
}

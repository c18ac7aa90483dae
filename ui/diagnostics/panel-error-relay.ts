import { useEffect } from "react";
import { inShell } from "../shell";
import { sendCommand } from "../session/send-command";
import type { SessionCommand } from "../session/schemas";
import type { ClientErrorCode } from "../session/telemetry-schemas";
import { codeThrottle } from "../session/code-throttle";

export type RelaySend = (command: SessionCommand) => Promise<unknown>;

// Passes a code on at most once per throttle interval. Nothing it does may fail: a failure of
// its own would raise a new error or rejection and feed these listeners.
export function createErrorRelay(send: RelaySend, now: () => number = Date.now): (code: ClientErrorCode) => void {
  const due = codeThrottle<ClientErrorCode>(undefined, now);
  return (code) => {
    if (!due(code)) return;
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

import { useEffect } from "react";
import { inShell } from "../shell";
import type { ClientErrorCode } from "./client-errors";

// The panel's road to the session window (its `sendCommand`).
export type SendClientError = (command: { op: "ui.client.error"; code: ClientErrorCode }) => Promise<unknown>;

// Passes the panel's script errors to the session window, which records them. A failed hand-over
// is swallowed here: left unhandled it would raise another rejection and feed this very listener.
export function usePanelErrorRelay(send: SendClientError): void {
  useEffect(() => {
    if (!inShell) return;
    const relay = (code: ClientErrorCode) => () => {
      send({ op: "ui.client.error", code }).catch(() => {});
    };
    const onError = relay("CLIENT_ERROR");
    const onRejection = relay("UNHANDLED_REJECTION");
    window.addEventListener("error", onError);
    window.addEventListener("unhandledrejection", onRejection);
    return () => {
      window.removeEventListener("error", onError);
      window.removeEventListener("unhandledrejection", onRejection);
    };
  }, [send]);
}

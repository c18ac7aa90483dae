import { useEffect } from "react";
import { inShell } from "../shell";
import { sendCommand } from "../session/send-command";

// Passes the panel's script errors to the session window, which records them. A failed hand-over
// is swallowed here: left unhandled it would raise another rejection and feed this very listener.
export function usePanelErrorRelay(): void {
  useEffect(() => {
    if (!inShell) return;
    const relay = (code: "CLIENT_ERROR" | "UNHANDLED_REJECTION") => () => {
      sendCommand({ op: "ui.client.error", code }).catch(() => {});
    };
    const onError = relay("CLIENT_ERROR");
    const onRejection = relay("UNHANDLED_REJECTION");
    window.addEventListener("error", onError);
    window.addEventListener("unhandledrejection", onRejection);
    return () => {
      window.removeEventListener("error", onError);
      window.removeEventListener("unhandledrejection", onRejection);
    };
  }, []);
}

import { codeThrottle } from "../code-throttle";
import { logDiagnostic } from "./log-diagnostic";
import type { ClientErrorCode } from "../telemetry-schemas";
import { sendTelemetry, type TelemetryRoad } from "./send-telemetry";

// A script error of the session window, or one that the panel passed on.
export function recordClientError(road: TelemetryRoad, code: ClientErrorCode): void {
  logDiagnostic(code);
  sendTelemetry(road, "client.error", code);
}

// Records the session window's own script errors and unhandled rejections, each code at most
// once per throttle interval. Neither path publishes or sends anything whose failure could raise
// a new rejection.
export function installClientErrorListeners(target: Window, road: TelemetryRoad, now: () => number = Date.now): void {
  const due = codeThrottle<ClientErrorCode>(undefined, now);
  const record = (code: ClientErrorCode) => () => {
    if (due(code)) recordClientError(road, code);
  };
  target.addEventListener("error", record("CLIENT_ERROR"));
  target.addEventListener("unhandledrejection", record("UNHANDLED_REJECTION"));
}

import { logDiagnostic } from "./log-diagnostic";
import type { ClientErrorCode } from "../telemetry-schemas";
import { sendTelemetry, type TelemetryRoad } from "./send-telemetry";

// A script error of the session window, or one that the panel passed on.
export function recordClientError(road: TelemetryRoad, code: ClientErrorCode): void {
  logDiagnostic(code);
  sendTelemetry(road, "client.error", code);
}

// Records the session window's own script errors and unhandled rejections. Neither path
// publishes or sends anything whose failure could raise a new rejection.
export function installClientErrorListeners(target: Window, road: TelemetryRoad): void {
  target.addEventListener("error", () => recordClientError(road, "CLIENT_ERROR"));
  target.addEventListener("unhandledrejection", () => recordClientError(road, "UNHANDLED_REJECTION"));
}

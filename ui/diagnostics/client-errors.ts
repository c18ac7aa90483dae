import type { TelemetryCode, TelemetryEvent } from "./telemetry-schemas";
import { logDiagnostic } from "./log-diagnostic";
import { randomUuid } from "../session/uuid";

export type ClientErrorCode = "CLIENT_ERROR" | "UNHANDLED_REJECTION";

export interface TelemetryRoad {
  connected(): boolean;
  sendRequest(request: Record<string, unknown>): Promise<unknown>;
}

// Reports one usage record; only client errors are reported, and only while connected.
// A record that cannot be sent is lost.
export function sendTelemetry(road: TelemetryRoad, event: TelemetryEvent | string, code: TelemetryCode = "NONE"): void {
  if (!road.connected() || event !== "client.error") return;
  road.sendRequest({ op: "telemetry.record", id: randomUuid(), event, code }).catch(() => {});
}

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

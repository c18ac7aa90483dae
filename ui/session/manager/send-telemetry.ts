import type { TelemetryCode, TelemetryEvent } from "../telemetry-schemas";
import { randomUuid } from "../uuid";

// What usage reporting needs of the session window: whether it is connected, and its
// request layer.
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

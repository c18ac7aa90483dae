import { describe, expect, it } from "vitest";
import { sendTelemetry } from "./send-telemetry";

describe("sendTelemetry", () => {
  it.each([
    ["a client error while connected", true, "client.error", "UNHANDLED_REJECTION", { event: "client.error", code: "UNHANDLED_REJECTION" }],
    ["a client error without a code", true, "client.error", undefined, { event: "client.error", code: "NONE" }],
    ["any other event", true, "panel.open", undefined, undefined],
    ["a client error while not connected", false, "client.error", "CLIENT_ERROR", undefined],
  ] as const)("reports %s as %j", async (_name, connected, event, code, expected) => {
    const requests: Array<Record<string, unknown>> = [];
    const road = {
      connected: () => connected,
      sendRequest: (request: Record<string, unknown>) => {
        requests.push(request);
        return Promise.reject(new Error("TIMEOUT")); // a lost record is dropped quietly
      },
    };
    sendTelemetry(road, event, code);
    await Promise.resolve();
    if (expected === undefined) {
      expect(requests).toEqual([]);
    } else {
      expect(requests).toEqual([{ op: "telemetry.record", id: expect.stringMatching(/^[0-9a-f-]{36}$/), ...expected }]);
    }
  });
});

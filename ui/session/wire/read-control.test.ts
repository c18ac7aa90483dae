import { describe, expect, it } from "vitest";
import { readControl } from "./read-control";

describe("readControl", () => {
  it.each([
    ["a control op without fields", { op: "native.toggle", extra: 1 }, { kind: "control", command: { op: "native.toggle" } }],
    ["a server change", { op: "server.change", server: "https://a.example" }, { kind: "control", command: { op: "server.change", server: "https://a.example" } }],
    ["a server change without its address", { op: "server.change", server: null }, { kind: "invalid" }],
    ["an acknowledgement", { op: "ui.shown", id: "a1" }, { kind: "control", command: { op: "ui.shown", id: "a1" } }],
    ["an acknowledgement without an id", { op: "ui.read", id: ["a1"] }, { kind: "ignored" }],
    ["an unknown client error code", { op: "ui.client.error", code: 5 }, { kind: "control", command: { op: "ui.client.error", code: "CLIENT_ERROR" } }],
    ["a rejection", { op: "ui.client.error", code: "UNHANDLED_REJECTION" }, { kind: "control", command: { op: "ui.client.error", code: "UNHANDLED_REJECTION" } }],
    ["telemetry without an event", { op: "ui.telemetry" }, { kind: "control", command: { op: "ui.telemetry", event: "" } }],
    ["a relay op, kept whole", { op: "dnd.set", value: true }, { kind: "relay", request: { op: "dnd.set", value: true } }],
    ["an object without an op", { value: true }, { kind: "relay", request: { value: true } }],
    ["text", "native.toggle", { kind: "invalid" }],
    ["null", null, { kind: "invalid" }],
  ])("reads %s", (_name, payload, expected) => {
    expect(readControl(payload)).toEqual(expected);
  });
});

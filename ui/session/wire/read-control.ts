// The session window's control boundary: each `control` payload read into what the handler
// does with it. The payload comes from the other pages and the menus, so nothing in it is
// trusted: a control op is read into its `ControlCommand`, every other object is a relay
// request forwarded unchanged, and a payload the handler cannot act on says how it ends.
import { isObject } from "../../base/is-object";
import type { ControlCommand } from "../schemas";
import type { Raw } from "./read-fields";

export type ControlInput =
  | { kind: "control"; command: ControlCommand }
  // Any other op, "action.send" included: the relay service judges it.
  | { kind: "relay"; request: Raw }
  // An acknowledgement without an id to look for: like one of an unknown action, it does nothing.
  | { kind: "ignored" }
  // No object, or a control op without the field it needs: refused with "INVALID".
  | { kind: "invalid" };

export function readControl(payload: unknown): ControlInput {
  if (!isObject(payload)) return { kind: "invalid" };
  const command = readControlCommand(payload);
  if (command === undefined) return { kind: "relay", request: payload };
  return command;
}

// The control op in `payload`, or undefined when its op is not one the session window handles.
function readControlCommand(payload: Raw): ControlInput | undefined {
  const control = (command: ControlCommand): ControlInput => ({ kind: "control", command });
  switch (payload.op) {
    case "native.diagnostics":
    case "native.reconnect":
    case "native.toggle":
      return control({ op: payload.op });
    case "server.change":
      return typeof payload.server === "string" ? control({ op: "server.change", server: payload.server }) : { kind: "invalid" };
    case "ui.read":
    case "ui.shown":
      return typeof payload.id === "string" ? control({ op: payload.op, id: payload.id }) : { kind: "ignored" };
    case "ui.client.error":
      // Any other code is an ordinary client error.
      return control({ op: "ui.client.error", code: payload.code === "UNHANDLED_REJECTION" ? "UNHANDLED_REJECTION" : "CLIENT_ERROR" });
    case "ui.telemetry":
      return control({ op: "ui.telemetry", event: typeof payload.event === "string" ? payload.event : "" });
    default:
      return undefined;
  }
}

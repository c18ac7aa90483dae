import { describe, expect, it } from "vitest";
import { createFakeBridge } from "./fake-bridge";

describe("the fake bridge", () => {
  it("keeps the arguments as they were at the call, as the real bridge sends them", async () => {
    const bridge = createFakeBridge();
    let seen: unknown;
    bridge.handle("publish", (args) => {
      seen = args;
      return null;
    });
    const snapshot = { connected: false, actions: [{ id: "a" }] };
    const call = bridge.invoke("publish", { snapshot });
    snapshot.connected = true;
    snapshot.actions.push({ id: "b" });
    await call;
    expect(bridge.calls).toEqual([{ command: "publish", args: { snapshot: { connected: false, actions: [{ id: "a" }] } } }]);
    expect(seen).toEqual({ snapshot: { connected: false, actions: [{ id: "a" }] } });
  });
});

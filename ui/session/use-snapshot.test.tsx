import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shell/fake-bridge";
import type { Snapshot } from "./records";

async function loadInShell() {
  vi.resetModules();
  const bridge = installFakeBridge();
  const mod = await import("./use-snapshot");
  const send = await import("./send-command");
  return { bridge, ...mod, ...send };
}

async function loadInBrowser(search: string) {
  vi.resetModules();
  delete window.__nookling;
  window.history.replaceState(null, "", `/index.html${search}`);
  return { ...(await import("./use-snapshot")), ...(await import("./send-command")) };
}

function Probe({ hook, seen }: { hook: () => Snapshot; seen: Snapshot[] }) {
  seen.push(hook());
  return null;
}

const stored = (server: string): Snapshot => ({
  connected: true,
  dnd: false,
  receive: true,
  actions: [],
  receipts: {},
  receiptOrder: [],
  server,
});

afterEach(() => {
  cleanup();
  delete window.__nookling;
  window.history.replaceState(null, "", "/");
});

describe("useSnapshot in the shell", () => {
  it("listens first, then takes the stored snapshot, then every published one", async () => {
    const { bridge, useSnapshot } = await loadInShell();
    bridge.handle("get_snapshot", () => {
      expect(bridge.listenerCount("snapshot")).toBe(1);
      return stored("https://stored.example");
    });
    const seen: Snapshot[] = [];
    await act(async () => {
      render(<Probe hook={useSnapshot} seen={seen} />);
    });
    expect(seen[0]!.server).toBe("http://127.0.0.1:4318");
    expect(seen.at(-1)!.server).toBe("https://stored.example");
    await act(async () => bridge.deliver("snapshot", stored("https://event.example")));
    expect(seen.at(-1)).toEqual(stored("https://event.example"));
  });

  it("keeps a snapshot heard while the stored one was on its way: the stored one is older", async () => {
    const { bridge, useSnapshot } = await loadInShell();
    let reply: (value: Snapshot) => void = () => {};
    bridge.handle("get_snapshot", () => new Promise<Snapshot>((resolve) => (reply = resolve)));
    const seen: Snapshot[] = [];
    await act(async () => {
      render(<Probe hook={useSnapshot} seen={seen} />);
    });
    await act(async () => bridge.deliver("snapshot", stored("https://published.example")));
    await act(async () => reply({ ...stored("https://stored.example"), connected: false }));
    expect(seen.at(-1)).toEqual(stored("https://published.example"));
  });

  it("keeps the default snapshot while nothing was published", async () => {
    const { bridge, useSnapshot } = await loadInShell();
    bridge.handle("get_snapshot", () => null);
    const seen: Snapshot[] = [];
    await act(async () => {
      render(<Probe hook={useSnapshot} seen={seen} />);
    });
    expect(seen.at(-1)!.connected).toBe(false);
    expect(seen.at(-1)!.server).toBe("http://127.0.0.1:4318");
  });

  it("never applies a fetch that returns after the view went away, and stops listening", async () => {
    const { bridge, useSnapshot } = await loadInShell();
    let reply: (value: Snapshot) => void = () => {};
    bridge.handle("get_snapshot", () => new Promise<Snapshot>((resolve) => (reply = resolve)));
    const seen: Snapshot[] = [];
    let view: ReturnType<typeof render> | undefined;
    await act(async () => {
      view = render(<Probe hook={useSnapshot} seen={seen} />);
    });
    view!.unmount();
    const renders = seen.length;
    await act(async () => reply(stored("https://late.example")));
    expect(seen).toHaveLength(renders);
    expect(bridge.listenerCount("snapshot")).toBe(0);
  });

  it("stops a listening that is set up only after the view went away, and never fetches", async () => {
    const { bridge, useSnapshot } = await loadInShell();
    bridge.handle("get_snapshot", () => stored("https://stored.example"));
    // Listening stands only when the test says so.
    const listen = bridge.listen.bind(bridge);
    let stand: () => void = () => {};
    bridge.listen = (event, handler) => {
      const standing = listen(event, handler);
      return new Promise((resolve) => (stand = () => resolve(standing)));
    };
    const seen: Snapshot[] = [];
    let view: ReturnType<typeof render> | undefined;
    await act(async () => {
      view = render(<Probe hook={useSnapshot} seen={seen} />);
    });
    expect(bridge.listenerCount("snapshot")).toBe(1);
    view!.unmount();
    await act(async () => stand());
    expect(bridge.listenerCount("snapshot")).toBe(0);
    expect(bridge.calls.filter((c) => c.command === "get_snapshot")).toEqual([]);
  });

  it("sends commands through relay", async () => {
    const { bridge, sendCommand, inShell } = await loadInShell();
    bridge.handle("relay", () => null);
    expect(inShell).toBe(true);
    await expect(sendCommand({ op: "native.toggle" })).resolves.toBeNull();
    expect(bridge.calls).toEqual([{ command: "relay", args: { command: { op: "native.toggle" } } }]);
  });
});

describe("useSnapshot in a plain browser", () => {
  it.each([
    ["?view=panel&preview=companion&avatar=cool-cat", "cool-cat"],
    ["?view=panel&preview=companion&avatar=Cool-Cat", "cloud"],
    ["?view=panel&preview=companion", "cloud"],
  ])("fills %s with the preview, partner avatar %s", async (search, avatar) => {
    const { useSnapshot, inShell, sendCommand } = await loadInBrowser(search);
    expect(inShell).toBe(false);
    const seen: Snapshot[] = [];
    render(<Probe hook={useSnapshot} seen={seen} />);
    const s = seen.at(-1)!;
    expect(s.peerProfile).toMatchObject({ avatar, nickname: "桃桃", mood: "miss", activity: "focus" });
    expect(s.paired).toEqual({ id: "preview", peerId: "preview" });
    expect(s.profile?.nickname).toBe("小云朵");
    expect(s.place?.cityId).toBe("hangzhou");
    expect(s.game?.rounds).toHaveLength(3);
    expect(s.connected).toBe(false);
    await expect(sendCommand({ op: "native.toggle" })).resolves.toBeUndefined();
  });

  it("shows the default snapshot without the preview query", async () => {
    const { useSnapshot } = await loadInBrowser("?view=panel");
    const seen: Snapshot[] = [];
    render(<Probe hook={useSnapshot} seen={seen} />);
    expect(seen.at(-1)!.paired).toBeUndefined();
  });
});

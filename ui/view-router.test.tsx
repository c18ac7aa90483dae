import { act } from "@testing-library/react";
import type { Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultSnapshot } from "./session/records";
import { installFakeBridge, type FakeBridge } from "./shell/fake-bridge";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The first import of a view transforms its whole module graph, which takes long on a busy
// machine; doing it once here leaves each test's own time to the routing itself.
beforeAll(async () => {
  await Promise.all([import("./view-router"), import("./session/start-session-window"), import("./pet/start-pet-window")]);
}, 120_000);

beforeEach(() => {
  document.body.className = "untouched";
  document.body.innerHTML = '<div id="root"></div>';
});
// Each test's React root is unmounted after it, so no view's timers (the shared pet's frame
// clock) outlive the test's document.
const roots: Root[] = [];
afterEach(() => {
  for (const root of roots.splice(0)) act(() => root.unmount());
  delete window.__nookling;
});

async function route(search: string, shell: boolean, setup?: (bridge: FakeBridge) => void) {
  vi.resetModules();
  let bridge: FakeBridge | undefined;
  if (shell) {
    bridge = installFakeBridge();
    for (const command of ["publish", "get_snapshot", "socket_open", "diagnostic_record"]) bridge.handle(command, () => null);
    setup?.(bridge);
  } else {
    delete window.__nookling;
  }
  const { ViewRouter } = await import("./view-router");
  await act(async () => {
    const root = ViewRouter(search);
    if (root) roots.push(root);
  });
  // The session and pet views load on demand on the start page: let their modules arrive.
  await act(() => vi.dynamicImportSettled());
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
  return { bridge, root: document.getElementById("root")! };
}

describe("ViewRouter", () => {
  it("starts the session window and renders nothing for the manager in the shell", async () => {
    const { bridge, root } = await route("?view=manager", true, (b) =>
      b.handle("native_info", () => ({ server: "https://relay.example.org", hidden: false })),
    );
    expect(root.innerHTML).toBe("");
    expect(document.body.className).toBe("untouched");
    expect(bridge!.calls.map((c) => c.command)).toContain("socket_open");
  });

  const info = () => ({ server: "https://relay.example.org", hidden: false });
  it.each([
    ["a command's error text", (b: FakeBridge) => b.handle("native_info", () => { throw "运行时未就绪"; }), "联机模块初始化失败：运行时未就绪"],
    [
      "a script error",
      (b: FakeBridge) => {
        b.handle("native_info", info);
        b.listen = async () => {
          throw new TypeError("no listening here");
        };
      },
      "联机模块初始化失败：TypeError: no listening here",
    ],
  ])("publishes one failure snapshot when the start fails with %s", async (_name, setup, prefix) => {
    const { bridge, root } = await route("?view=manager", true, setup);
    const publishes = bridge!.calls.filter((c) => c.command === "publish");
    expect(publishes).toHaveLength(1);
    const snapshot = publishes[0]!.args.snapshot as Record<string, unknown>;
    expect(String(snapshot.error).startsWith(prefix)).toBe(true);
    const { error: _error, ...rest } = snapshot;
    expect(rest).toEqual(defaultSnapshot());
    expect(root.innerHTML).toBe("");
  });

  it.each([
    ["?view=panel", true, "panel-page", ".panel"],
    ["", true, "panel-page", ".panel"],
    ["?view=PET", true, "panel-page", ".panel"],
    ["?view=Manager", true, "panel-page", ".panel"],
    ["?view=pet", true, "pet-page", ".pet-window"],
    ["?view=pet&view=manager", true, "pet-page", ".pet-window"],
    ["?view=pet", false, "pet-page", ".panel"],
    ["?view=manager", false, "panel-page", ".panel"],
    ["?view=animals", true, "panel-page", ".animal-gallery"],
    ["?view=animals", false, "panel-page", ".animal-gallery"],
  ])("routes %j (shell %s) to %s with %s", async (search, shell, bodyClass, selector) => {
    const { root } = await route(search, shell);
    expect(document.body.className).toBe(bodyClass);
    expect(root.querySelector(selector)).not.toBeNull();
  });

  it.each([
    ["?view=design&avatar=cool-cat", "cool-cat"],
    ["?view=design&avatar=Cool-cat", "cloud"],
    ["?view=design", "cloud"],
  ])("shows the character gallery for %s with the %s avatar", async (search, avatar) => {
    const { root } = await route(search, false);
    const figures = [...root.querySelectorAll("main > .character-gallery .pet-art")];
    expect(figures.length).toBeGreaterThan(0);
    expect(new Set(figures.map((f) => f.getAttribute("data-avatar")))).toEqual(new Set([avatar]));
  });
});

// Runs a window page's entry module inside the shell, as the page's one script does.
async function openPage(entry: () => Promise<unknown>) {
  vi.resetModules();
  const bridge: FakeBridge = installFakeBridge();
  for (const command of ["publish", "get_snapshot", "socket_open", "diagnostic_record"]) bridge.handle(command, () => null);
  bridge.handle("native_info", () => ({ server: "https://relay.example.org", hidden: false }));
  await act(async () => {
    await entry();
  });
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
  return { bridge, root: document.getElementById("root")! };
}

describe("the windows' own pages", () => {
  it("the session page starts the relay logic and renders nothing", async () => {
    const { bridge, root } = await openPage(() => import("./session/main"));
    expect(bridge.calls.map((c) => c.command)).toContain("socket_open");
    expect(root.innerHTML).toBe("");
    expect(document.body.className).toBe("untouched");
  });

  it("the pet page shows the pet view on the transparent page", async () => {
    const { bridge, root } = await openPage(() => import("./pet/main"));
    expect(document.body.className).toBe("pet-page");
    expect(root.querySelector(".pet-window")).not.toBeNull();
    expect(bridge.calls.map((c) => c.command)).not.toContain("socket_open");
  });
});

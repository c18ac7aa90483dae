import { act } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultSnapshot } from "./session/records";
import { installFakeBridge, type FakeBridge } from "./shell/fake-bridge";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

beforeEach(() => {
  document.body.className = "untouched";
  document.body.innerHTML = '<div id="root"></div>';
});
afterEach(() => {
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
  await act(async () => ViewRouter(search));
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

import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shell/fake-bridge";

afterEach(() => {
  cleanup();
  delete window.__nookling;
  document.body.innerHTML = "";
});

async function mount(info: unknown) {
  vi.resetModules();
  const bridge = installFakeBridge();
  bridge.handle("native_info", () => info);
  const { useNativePanel } = await import("./use-native-panel");
  const view = renderHook(() => useNativePanel());
  await act(async () => {});
  return { bridge, view };
}

describe("what the panel learns from the shell", () => {
  it("takes the profile and mouse state from native_info, then follows every interaction event", async () => {
    const { bridge, view } = await mount({ profile: "qa-a", interactive: true, hidden: false, opacity: 1, server: "x" });
    expect(view.result.current).toEqual({ profile: "qa-a", interactive: true });
    act(() => bridge.deliver("interaction", false));
    expect(view.result.current.interactive).toBe(false);
    act(() => bridge.deliver("interaction", "yes"));
    expect(view.result.current.interactive).toBe(false);
  });

  it("keeps an interaction event heard before native_info answered with the older state", async () => {
    vi.resetModules();
    const bridge = installFakeBridge();
    let answer: (info: unknown) => void = () => {};
    bridge.handle("native_info", () => new Promise((resolve) => (answer = resolve)));
    const { useNativePanel } = await import("./use-native-panel");
    const view = renderHook(() => useNativePanel());
    await act(async () => {});
    act(() => bridge.deliver("interaction", true));
    await act(async () => answer({ profile: "qa-a", interactive: false }));
    expect(view.result.current).toEqual({ profile: "qa-a", interactive: true });
  });

  it("keeps the defaults when native_info answers nonsense", async () => {
    const { view } = await mount({ profile: 7, interactive: "true" });
    expect(view.result.current).toEqual({ profile: "default", interactive: false });
  });

  it("scrolls a named section into view and ignores what names none", async () => {
    const { bridge } = await mount(null);
    const section = document.createElement("section");
    section.id = "avatar";
    section.scrollIntoView = vi.fn();
    document.body.append(section);
    act(() => {
      bridge.deliver("navigate", "pet");
      bridge.deliver("navigate", 42);
      bridge.deliver("navigate", "avatar");
    });
    expect(section.scrollIntoView).toHaveBeenCalledTimes(1);
    expect(section.scrollIntoView).toHaveBeenCalledWith({ behavior: "smooth", block: "start" });
  });

  it("opens the folds around a section before scrolling to it", async () => {
    const { bridge } = await mount(null);
    document.body.innerHTML = '<details id="outer"><summary>房间</summary><details id="fold"><summary>一起玩</summary><section id="games"></section></details></details>';
    const section = document.getElementById("games")!;
    let openWhenScrolled = 0;
    section.scrollIntoView = vi.fn(() => void (openWhenScrolled = document.querySelectorAll("details[open]").length));
    act(() => bridge.deliver("navigate", "games"));
    expect(section.scrollIntoView).toHaveBeenCalledWith({ behavior: "smooth", block: "start" });
    expect(openWhenScrolled).toBe(2);
    document.body.innerHTML = "";
  });

  it("stops listening when the panel goes away", async () => {
    const { bridge, view } = await mount(null);
    expect(bridge.listenerCount("navigate")).toBe(1);
    view.unmount();
    await act(async () => {});
    expect([bridge.listenerCount("navigate"), bridge.listenerCount("interaction")]).toEqual([0, 0]);
  });
});

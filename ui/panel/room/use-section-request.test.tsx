import { act, cleanup, render } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SectionRequest } from "./room-sections";
import { useSectionRequest } from "./use-section-request";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

// A room in miniature: the game, in a closed fold, exists only on the pet tab.
function Room({ request, onShown }: { request?: SectionRequest; onShown: () => void }) {
  const [tab, setTab] = useState("chat");
  useSectionRequest(request, onShown, (section) => setTab(section === "games" ? "pet" : "chat"));
  return tab === "pet" ? (
    <details>
      <summary>一起玩一局默契翻牌</summary>
      <section id="games" />
    </details>
  ) : (
    <p>聊天</p>
  );
}

describe("useSectionRequest", () => {
  it("reveals the section once its tab is on the page, even when the next frame comes at once", () => {
    // A frame that comes before React renders the new tab would find nothing.
    vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => (run(0), 1));
    // The test page has no layout: scrolling is only recorded.
    const scrolled: Element[] = [];
    const scroll = vi.fn(function (this: Element) {
      scrolled.push(this);
    });
    Element.prototype.scrollIntoView = scroll;
    const onShown = vi.fn();
    const view = render(<Room onShown={onShown} />);
    act(() => view.rerender(<Room request={{ section: "games" }} onShown={onShown} />));
    expect(scrolled.map((e) => e.id)).toEqual(["games"]);
    expect(scroll).toHaveBeenCalledWith({ behavior: "auto", block: "start" });
    expect((document.querySelector("details") as HTMLDetailsElement).open).toBe(true);
    expect(onShown).toHaveBeenCalledTimes(1);
    // The same section asked for again (a new request) is revealed again.
    act(() => view.rerender(<Room request={{ section: "games" }} onShown={onShown} />));
    expect(scrolled).toHaveLength(2);
    delete (Element.prototype as Partial<Element>).scrollIntoView;
  });
});

import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MailScene, mailSceneRest } from "./mail-scene";

const NOW = 1_800_000_000_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
const scene = (container: HTMLElement) => container.querySelector(".mail-scene");

describe("MailScene", () => {
  it.each([
    ["2 s old: shown for the 3 s left", 2_000, 3_000],
    ["5 s old: shown and hidden at once", 5_000, 0],
    ["7 s old: never shown", 7_000, null],
    ["from a clock 1 h ahead: at most 5 s", -3_600_000, 5_000],
  ])("a delivery %s", (_, age, shownFor) => {
    const { container } = render(<MailScene mode="receive" event={{ id: "a", at: NOW - age, count: 1 }} />);
    expect(scene(container) !== null).toBe(shownFor !== null);
    if (shownFor === null) return;
    if (shownFor > 0) {
      advance(shownFor - 1);
      expect(scene(container)).not.toBeNull();
    }
    advance(shownFor > 0 ? 1 : 0);
    expect(scene(container)).toBeNull();
  });

  it("keeps the rest of its time within 0…5 s", () => {
    expect(mailSceneRest(NOW - 2_000, NOW)).toBe(3_000);
    expect(mailSceneRest(NOW - 9_000, NOW)).toBe(0);
    expect(mailSceneRest(NOW + 3_600_000, NOW)).toBe(5_000);
  });

  it("captions one letter without a count and three with it", () => {
    const one = render(<MailScene mode="receive" event={{ id: "a", at: NOW, count: 1 }} />);
    expect(one.container.querySelector(".mail-caption")!.textContent).toBe("小信使送来心意啦");
    expect(one.container.querySelector(".flying-letter")!.textContent).toBe("♡");
    one.unmount();
    const three = render(<MailScene mode="receive" event={{ id: "b", at: NOW, count: 3 }} />);
    expect(three.container.querySelector(".mail-caption")!.textContent).toBe("小信使送来心意啦 · 3 封");
    expect(three.container.querySelector(".mail-scene")!.className).toBe("mail-scene mail-receive");
    expect(three.container.querySelector(".cupid-courier")!.getAttribute("aria-label")).toBe("爱心小信使");
  });

  it("sends with the sender's own figure and no count", () => {
    const { container } = render(
      <MailScene mode="send" event={{ id: "n", kind: "note", at: NOW }} profile={{ avatar: "cool-cat" }} />,
    );
    expect(container.querySelector(".posting-pet .pet-art")!.getAttribute("data-avatar")).toBe("cool-cat");
    expect(container.querySelector(".mail-caption")!.textContent).toBe("折好心意，交给小信使");
    expect(container.querySelector(".flying-letter")!.textContent).toBe("✉");
  });

  it("restarts on a new id and ignores the old one's timer; the same id again changes nothing", () => {
    const { container, rerender } = render(<MailScene mode="receive" event={{ id: "a", at: NOW, count: 1 }} />);
    advance(4_000);
    rerender(<MailScene mode="receive" event={{ id: "b", at: NOW + 4_000, count: 2 }} />);
    advance(1_500);
    expect(scene(container)?.getAttribute("data-mail-id")).toBe("b");
    rerender(<MailScene mode="receive" event={{ id: "b", at: NOW + 5_500, count: 2 }} />);
    advance(3_499);
    expect(scene(container)).not.toBeNull();
    advance(1);
    expect(scene(container)).toBeNull();
  });

  it.each([[undefined], [null], ["x"], [{ id: 3, at: NOW }], [{ id: "a", at: "now" }], [{ id: "a" }]])(
    "shows nothing for %j",
    (event) => {
      const { container } = render(<MailScene mode="receive" event={event} />);
      expect(scene(container)).toBeNull();
    },
  );
});

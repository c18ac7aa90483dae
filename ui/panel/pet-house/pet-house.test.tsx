import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultProfile, defaultSnapshot, type PetPhoto, type Room, type SharedPet, type Snapshot } from "../../session/records";
import type { SessionCommand } from "../../session/schemas";
import { formatShortTime } from "../room/format-short-time";
import { testRoom } from "../room/test-room";
import { HOUSE_HEADING, PET_UNREADABLE, PetHouse } from "./pet-house";
import { BUSY_FALLBACK_MS } from "../use-request-busy";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const DAY = "2026-03-15";
const pet = (fields: Partial<SharedPet> = {}): SharedPet => ({
  kind: "cat",
  name: "团团",
  experience: 0,
  accepted: true,
  creator: "me",
  care: {},
  decoration: "none",
  day: DAY,
  ...fields,
});
const snapshot = (fields: Partial<Snapshot> = {}): Snapshot => ({
  ...defaultSnapshot(),
  connected: true,
  paired: { id: "pair-1", peerId: "peer" },
  profile: { ...defaultProfile(), avatar: "cloud" },
  peerProfile: { ...defaultProfile(), avatar: "cool-cat" },
  ...fields,
});

// Mounts the house; `send` records each request and answers as `answer` says (resolve by default).
function mount(room: Room, s: Snapshot = snapshot(), { disabled = false, answer = () => Promise.resolve() as Promise<unknown> } = {}) {
  const sent: SessionCommand[] = [];
  const send = (command: SessionCommand) => {
    sent.push(command);
    return answer();
  };
  const view = render(<PetHouse r={room} s={s} send={send} disabled={disabled} />);
  return {
    sent,
    show: (nextRoom: Room, next: Snapshot = snapshot()) => view.rerender(<PetHouse r={nextRoom} s={next} send={send} disabled={disabled} />),
  };
}

// The house's own buttons, leaving out the local preview's pose buttons.
const houseButtons = () => [...document.querySelectorAll<HTMLButtonElement>("button")].filter((b) => !b.closest(".animal-preview"));
const button = (name: string) => {
  const found = houseButtons().filter((b) => b.textContent === name);
  expect(found).toHaveLength(1);
  return found[0]!;
};
const enabledButtons = () => houseButtons().filter((b) => !b.disabled).map((b) => b.textContent);
const sprite = () => screen.getAllByRole("img").find((img) => img.classList.contains("animal-sprite"))!;

describe("adoption", () => {
  it("offers a cat named 团团 at first and sends the kind and the name as typed", () => {
    const { sent } = mount(testRoom());
    expect(screen.getByRole("heading", { level: 3 }).textContent).toBe(HOUSE_HEADING);
    const kind = screen.getByLabelText("想养谁？") as HTMLSelectElement;
    expect([...kind.options].map((o) => [o.value, o.text])).toEqual([["cat", "小猫"], ["dog", "小狗"]]);
    expect(sprite().getAttribute("aria-label")).toBe("小猫 · 待机");
    const name = screen.getByLabelText("一起取个名字") as HTMLInputElement;
    expect([name.value, name.maxLength]).toEqual(["团团", 16]);

    fireEvent.change(kind, { target: { value: "dog" } });
    expect(sprite().getAttribute("aria-label")).toBe("小狗 · 待机");
    fireEvent.change(name, { target: { value: "   " } });
    expect(button("邀请TA一起领养").disabled).toBe(true);
    fireEvent.change(name, { target: { value: " 豆豆 " } });
    fireEvent.click(button("邀请TA一起领养"));
    expect(sent).toEqual([{ op: "pet.adopt", kind: "dog", name: " 豆豆 " }]);
  });

  it("sends nothing while not connected", () => {
    mount(testRoom(), snapshot({ connected: false }), { disabled: true });
    expect(button("邀请TA一起领养").disabled).toBe(true);
  });
});

describe("proposal", () => {
  it("lets the proposer wait or withdraw", () => {
    const { sent } = mount(testRoom({ pet: pet({ accepted: false, creator: "me" }) }));
    expect(screen.getByText("等TA一起确认领养。")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "一起养它" })).toBeNull();
    fireEvent.click(button("这次先不养"));
    expect(sent).toEqual([{ op: "pet.respond", accept: false }]);
  });

  it("lets the partner accept or decline, not while offline", () => {
    const { sent } = mount(testRoom({ pet: pet({ accepted: false, creator: "peer" }) }));
    expect(screen.queryByText("等TA一起确认领养。")).toBeNull();
    fireEvent.click(button("一起养它"));
    expect(sent).toEqual([{ op: "pet.respond", accept: true }]);
    cleanup();
    mount(testRoom({ pet: pet({ accepted: false, creator: "peer" }) }), snapshot({ connected: false }), { disabled: true });
    expect([button("一起养它").disabled, button("这次先不养").disabled]).toEqual([true, true]);
  });
});

describe("the adopted pet", () => {
  it("shows its name and growth, marks my care of today and counts the partner's", async () => {
    const { sent, show } = mount(testRoom({ pet: pet({ experience: 12, care: { peer: ["feed", "sleep"] } }) }));
    expect(screen.getByRole("heading", { name: "团团 · 成长 12" })).toBeTruthy();
    expect(screen.getByText("TA今天照顾了 2 次。5成长解锁合照，10解锁项圈，20解锁围巾。")).toBeTruthy();
    await act(async () => fireEvent.click(button("喂饭")));
    expect(sent).toEqual([{ op: "pet.care", kind: "feed" }]);
    show(testRoom({ pet: pet({ experience: 13, care: { me: ["feed"] } }) }));
    expect(button("喂饭 ✓").disabled).toBe(true);
    expect(button("陪玩").disabled).toBe(false);
    expect(screen.getByText("TA今天照顾了 0 次。5成长解锁合照，10解锁项圈，20解锁围巾。")).toBeTruthy();
  });

  it.each([
    [4, ["不戴装饰"]],
    [5, ["不戴装饰", "留下今日合照"]],
    [9, ["不戴装饰", "留下今日合照"]],
    [10, ["不戴装饰", "戴项圈", "留下今日合照"]],
    [20, ["不戴装饰", "戴项圈", "戴围巾", "留下今日合照"]],
  ])("growth %i unlocks %j", (experience, unlocked) => {
    mount(testRoom({ pet: pet({ experience }) }));
    const row = ["不戴装饰", "戴项圈", "戴围巾", "留下今日合照"];
    expect(enabledButtons().filter((label) => row.includes(label ?? ""))).toEqual(unlocked);
  });

  it("sends a decoration and a photo at once: each control waits only for its own request", () => {
    const { sent } = mount(testRoom({ pet: pet({ experience: 20 }) }));
    fireEvent.click(button("戴围巾"));
    fireEvent.click(button("留下今日合照"));
    expect(sent).toEqual([{ op: "pet.decorate", decoration: "scarf" }, { op: "pet.photo" }]);
    expect(enabledButtons()).toEqual(["喂饭", "陪玩", "清洁", "哄睡", "不戴装饰", "戴项圈"]);
  });

  it("allows one photo a day, the day counted in UTC+8", () => {
    const eve = { id: "p1", at: Date.UTC(2026, 2, 14, 16, 30), kind: "cat", name: "团团", decoration: "none" } as const;
    mount(testRoom({ pet: pet({ experience: 5, photos: [eve] }) }));
    expect(button("留下今日合照").disabled).toBe(true);
    cleanup();
    mount(testRoom({ pet: pet({ experience: 5, photos: [{ ...eve, at: Date.UTC(2026, 2, 14, 15, 59) }] }) }));
    expect(button("留下今日合照").disabled).toBe(false);
  });

  it("stands still and idle while do-not-disturb is on or receiving is off, even right after a care", () => {
    const cared = testRoom({ pet: pet({ last: { kind: "feed", at: Date.now() } }) });
    const { show } = mount(cared);
    expect(sprite().getAttribute("data-pose")).toBe("feed");
    for (const quiet of [{ dnd: true }, { receive: false }]) {
      show(cared, snapshot(quiet));
      expect([sprite().getAttribute("data-pose"), sprite().getAttribute("data-frame")]).toEqual(["idle", "0"]);
    }
  });

  it("shows a placeholder for a pet record it cannot read, and offers nothing", () => {
    mount(testRoom({ pet: { ...pet(), malformed: true } }));
    expect(screen.getByRole("note").textContent).toBe(PET_UNREADABLE);
    expect(houseButtons()).toHaveLength(0);
  });
});

describe("album", () => {
  const photo = (id: string, at: number, fields: Partial<PetPhoto> = {}): PetPhoto => ({ id, at, kind: "dog", name: "豆豆", decoration: "collar", ...fields });
  const AT1 = new Date(2026, 2, 13, 20, 15).getTime();
  const AT2 = new Date(2026, 2, 14, 9, 5).getTime();
  const moodyPair = [
    { ...defaultProfile(), avatar: "cool-cat" as const },
    { ...defaultProfile(), avatar: "cool-cat" as const },
  ];

  it("lists the photos and frames the chosen one with both avatars and the pet as it was", () => {
    const photos = [photo("a", AT1, { profiles: moodyPair }), photo("b", AT2)];
    const { show } = mount(testRoom({ pet: pet({ experience: 8, photos }) }));
    expect(screen.getByRole("heading", { level: 4 }).textContent).toBe("我们的合照册 · 最多12张");
    expect(document.querySelector(".house-photo")).toBeNull();

    fireEvent.click(button(formatShortTime(AT1)));
    const frame = document.querySelector(".house-photo") as HTMLElement;
    expect([...frame.querySelectorAll("[data-avatar]")].map((a) => a.getAttribute("data-avatar"))).toEqual(["cool-cat", "cool-cat"]);
    const photoPet = within(frame).getByRole("img", { name: "豆豆 · 待机" });
    expect(photoPet.getAttribute("data-frame")).toBe("0");
    expect(photoPet.querySelector(".animal-accessory")).not.toBeNull();
    expect(frame.querySelector("p")!.textContent).toBe(`豆豆 · ${formatShortTime(AT1)}`);

    // Without profiles of its own, a photo shows my avatar and my partner's as they are now.
    fireEvent.click(button(formatShortTime(AT2)));
    const now = document.querySelector(".house-photo") as HTMLElement;
    expect([...now.querySelectorAll("[data-avatar]")].map((a) => a.getAttribute("data-avatar"))).toEqual(["cloud", "cool-cat"]);

    show(testRoom({ pet: pet({ experience: 8, photos: [photos[0]!] }) }));
    expect(document.querySelector(".house-photo")).toBeNull();
  });
});

describe("a control in flight", () => {
  const room = testRoom({ pet: pet({ experience: 20 }) });
  const everyControl = ["喂饭", "陪玩", "清洁", "哄睡", "不戴装饰", "戴项圈", "戴围巾", "留下今日合照"];
  const allBut = (label: string) => everyControl.filter((c) => c !== label);

  it.each(everyControl)("%s waits alone for the first snapshot after the hand-over, even one that repeats the error", async (label) => {
    const errored = snapshot({ error: "今天已经做过这项照顾啦" });
    const { show } = mount(room, errored);
    await act(async () => fireEvent.click(button(label)));
    expect(enabledButtons()).toEqual(allBut(label));
    // The same snapshot again is no news.
    await act(async () => show(room, errored));
    expect(enabledButtons()).toEqual(allBut(label));
    await act(async () => show(room, snapshot({ error: "今天已经做过这项照顾啦" })));
    expect(enabledButtons()).toEqual(everyControl);
  });

  it("answers each control by its own request: a care answered, the other still waiting, until a later snapshot", async () => {
    let handOver!: () => void;
    let first = true;
    const { show } = mount(room, snapshot(), {
      answer: () => (first ? ((first = false), new Promise<unknown>((resolve) => (handOver = () => resolve(undefined)))) : Promise.resolve()),
    });
    fireEvent.click(button("喂饭"));
    await act(async () => fireEvent.click(button("陪玩")));
    expect(enabledButtons()).toEqual(allBut("喂饭").filter((c) => c !== "陪玩"));
    // 喂饭's hand-over has not settled yet: this snapshot answers only 陪玩.
    await act(async () => show(room, snapshot()));
    expect(enabledButtons()).toEqual(allBut("喂饭"));
    await act(async () => handOver());
    await act(async () => show(room, snapshot()));
    expect(enabledButtons()).toEqual(everyControl);
  });

  it("proposal: answering keeps the other answer usable", async () => {
    mount(testRoom({ pet: pet({ accepted: false, creator: "peer" }) }), snapshot(), { answer: () => new Promise(() => {}) });
    fireEvent.click(button("一起养它"));
    expect([button("一起养它").disabled, button("这次先不养").disabled]).toEqual([true, false]);
  });

  it("ends at once when the hand-over fails", async () => {
    mount(room, snapshot(), { answer: () => Promise.reject(new Error("bridge gone")) });
    fireEvent.click(button("陪玩"));
    expect(enabledButtons()).toEqual(allBut("陪玩"));
    await act(async () => {});
    expect(enabledButtons()).toEqual(everyControl);
  });

  it("ends after the fallback when no snapshot comes", async () => {
    vi.useFakeTimers();
    mount(room, snapshot(), { answer: () => new Promise(() => {}) });
    fireEvent.click(button("清洁"));
    await act(async () => vi.advanceTimersByTime(BUSY_FALLBACK_MS - 1));
    expect(enabledButtons()).toEqual(allBut("清洁"));
    await act(async () => vi.advanceTimersByTime(1));
    expect(enabledButtons()).toEqual(everyControl);
  });
});

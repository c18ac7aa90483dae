import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultSnapshot, type Profile, type Snapshot } from "../session/records";
import { MyStatusEditor } from "./my-status-editor";
import { SAVING_FALLBACK_MS } from "./use-status-saving";

const mine: Profile = { avatar: "cloud", nickname: "小满", color: "sage", mood: "normal", activity: "free", expires: 0, updated: 100 };

function snap(fields: Partial<Snapshot> = {}): Snapshot {
  return { ...defaultSnapshot(), connected: true, profile: mine, ...fields };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function setup(first: Snapshot = snap(), send = vi.fn((_: unknown) => Promise.resolve())) {
  const view = render(<MyStatusEditor s={first} send={send} />);
  const show = (s: Snapshot) => view.rerender(<MyStatusEditor s={s} send={send} />);
  const open = () => fireEvent.click(screen.getByRole("button", { name: "切换角色 / 更新状态" }));
  const save = () => fireEvent.click(screen.getByRole("button", { name: "保存角色与状态" }));
  const saveButton = () => screen.getByRole("button", { name: /保存角色与状态|正在分享…/ }) as HTMLButtonElement;
  const isSaving = () => saveButton().textContent === "正在分享…";
  const isOpen = () => screen.queryByRole("button", { name: "收起" }) !== null;
  return { view, send, show, open, save, saveButton, isSaving, isOpen };
}

const settle = () => act(async () => {});

describe("MyStatusEditor", () => {
  it("summarises the shared profile while closed", () => {
    const { view } = setup();
    expect(view.container.querySelector(".my-live-preview p")!.textContent).toBe(
      "小满 · 奶油云朵 · 平常 · 有空对方桌面上的角色会跟随你的分享改变。",
    );
    expect(view.container.querySelector("section")!.id).toBe("avatar");
  });

  it.each([
    ["30 分钟", 30],
    ["1 小时", 60],
    ["2 小时", 120],
    ["8 小时", 480],
  ])("sends the duration %s as %i minutes, with the draft but not its times", async (label, minutes) => {
    const t = setup();
    t.open();
    const menu = screen.getByRole("combobox", { name: "状态有效期" }) as HTMLSelectElement;
    expect(menu.value).toBe("60");
    expect([...menu.options].map((o) => o.textContent)).toEqual(["30 分钟", "1 小时", "2 小时", "8 小时"]);
    fireEvent.change(menu, { target: { value: String(minutes) } });
    expect(menu.selectedOptions[0]!.textContent).toBe(label);
    fireEvent.change(screen.getByRole("combobox", { name: "我的心情" }), { target: { value: "miss" } });
    t.save();
    await settle();
    expect(t.send).toHaveBeenCalledWith({
      op: "profile.set",
      profile: { avatar: "cloud", nickname: "小满", color: "sage", mood: "miss", activity: "free" },
      duration: minutes,
    });
  });

  it("keeps saving through unrelated publishes after the request settled, and the later success still closes the editor", async () => {
    let finish!: () => void;
    const t = setup(snap(), vi.fn(() => new Promise<void>((resolve) => (finish = resolve))));
    t.open();
    t.save();
    await act(async () => finish());
    // The partner's status, a receipt, a notice: none of them is this request's outcome.
    for (const unrelated of [
      snap({ peerOnline: true }),
      snap({ notice: "已邀请对方玩一局默契翻牌" }),
      snap({ profile: { ...mine, mood: "happy" } }),
    ]) {
      t.show(unrelated);
      expect(t.isSaving()).toBe(true);
      expect(t.saveButton().disabled).toBe(true);
    }
    t.show(snap({ profile: { ...mine, updated: 101 } }));
    expect(t.isOpen()).toBe(false);
  });

  it("ends saving on an error published after the request settles, even with the same error text again", async () => {
    let finish!: () => void;
    const t = setup(snap({ error: "服务暂时不可用" }), vi.fn(() => new Promise<void>((resolve) => (finish = resolve))));
    t.open();
    t.save();
    expect(t.isSaving()).toBe(true);
    expect(t.saveButton().disabled).toBe(true);
    // A snapshot before the request settles changes nothing.
    t.show(snap({ error: "服务暂时不可用" }));
    expect(t.isSaving()).toBe(true);
    await act(async () => finish());
    expect(t.isSaving()).toBe(true);
    t.show(snap({ error: "服务暂时不可用" }));
    expect(t.isSaving()).toBe(false);
    expect(t.isOpen()).toBe(true);
  });

  it("compares with the profile's updated at sending, not when editing began", async () => {
    const t = setup();
    t.open();
    fireEvent.change(screen.getByRole("combobox", { name: "我的活动" }), { target: { value: "focus" } });
    // A quick mood from the pet's menu while editing: the draft keeps what was typed.
    t.show(snap({ profile: { ...mine, mood: "happy", updated: 200 } }));
    expect((screen.getByRole("combobox", { name: "我的活动" }) as HTMLSelectElement).value).toBe("focus");
    expect((screen.getByRole("combobox", { name: "我的心情" }) as HTMLSelectElement).value).toBe("normal");
    t.save();
    // Still updated 200: this snapshot is not the stored status.
    t.show(snap({ profile: { ...mine, mood: "happy", updated: 200 } }));
    expect(t.isOpen()).toBe(true);
    t.show(snap({ profile: { ...mine, activity: "focus", updated: 300 } }));
    expect(t.isOpen()).toBe(false);
    expect(t.view.container.querySelector(".my-live-preview p")!.textContent).toContain("专注中");
  });

  it("ends saving at once when the send is refused, and after 10 s when nothing comes back", async () => {
    const refused = setup(snap(), vi.fn(() => Promise.reject("此窗口无权限")));
    refused.open();
    refused.save();
    await settle();
    expect(refused.isSaving()).toBe(false);
    cleanup();

    const silent = setup(snap(), vi.fn(() => new Promise<void>(() => {})));
    silent.open();
    silent.save();
    act(() => void vi.advanceTimersByTime(SAVING_FALLBACK_MS - 1));
    expect(silent.isSaving()).toBe(true);
    act(() => void vi.advanceTimersByTime(1));
    expect(silent.isSaving()).toBe(false);
    expect(silent.isOpen()).toBe(true);
  });

  it("closing with 收起 drops the changes and ends saving", () => {
    const t = setup(snap(), vi.fn(() => new Promise<void>(() => {})));
    t.open();
    fireEvent.click(screen.getByRole("button", { name: /低落/ }));
    t.save();
    fireEvent.click(screen.getByRole("button", { name: "收起" }));
    expect(t.view.container.querySelector(".my-live-preview p")!.textContent).toContain("平常");
    t.open();
    expect(t.isSaving()).toBe(false);
    expect(screen.getByRole("button", { name: /平常/, pressed: true })).toBeTruthy();
  });

  it("keeps the colour of a cool cat, with its menu disabled, and sends it unchanged", async () => {
    const t = setup();
    t.open();
    fireEvent.click(screen.getByRole("button", { name: /B · 高冷猫系/ }));
    const colour = screen.getByRole("combobox", { name: "角色配色" }) as HTMLSelectElement;
    expect(colour.disabled).toBe(true);
    expect(colour.value).toBe("sage");
    t.save();
    await settle();
    expect(t.send.mock.calls[0]![0]).toMatchObject({ profile: { avatar: "cool-cat", color: "sage" } });
  });

  it("cannot save a blank nickname or while not connected", () => {
    const t = setup();
    t.open();
    fireEvent.change(screen.getByRole("textbox", { name: "我的昵称" }), { target: { value: "   " } });
    expect(t.saveButton().disabled).toBe(true);
    fireEvent.change(screen.getByRole("textbox", { name: "我的昵称" }), { target: { value: "阿满" } });
    expect(t.saveButton().disabled).toBe(false);
    t.show(snap({ connected: false }));
    expect(t.saveButton().disabled).toBe(true);
    expect((screen.getByRole("textbox", { name: "我的昵称" }) as HTMLInputElement).maxLength).toBe(16);
  });

  it("previews every mood with the activity free, whatever the draft's activity", () => {
    const t = setup(snap({ profile: { ...mine, activity: "meeting" } }));
    t.open();
    const previews = t.view.container.querySelectorAll(".mood-previews .pet-art");
    expect([...previews].map((f) => f.getAttribute("class"))).toEqual(
      ["normal", "happy", "sad", "tired", "miss"].map((m) => `pet-art idle mood-${m} activity-free`),
    );
  });

  it("starts from the default profile when the snapshot has none", () => {
    const t = setup(snap({ profile: undefined }));
    expect(t.view.container.querySelector(".my-live-preview p")!.textContent).toMatch(/^小云朵 · 奶油云朵/);
  });
});

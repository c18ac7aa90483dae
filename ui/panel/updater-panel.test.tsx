import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AUTO_UPDATE_KEY, readAutoUpdate } from "./auto-update-setting";
import type { DownloadEvent, UpdateHandle } from "./update-adapter";
import { INSTALL_FAILED } from "./update-controller";
import { FIRST_CHECK_DELAY_MS } from "./update-schedule";
import { INSTALLED_NOT_RESTARTED_TEXT, SYSTEM_MANAGED_TEXT } from "./update-shell-adapter";
import { DOWNLOAD_PAGE } from "./update-site";
import { megabytes, statusText, UpdateBar, UpdaterPanel } from "./updater-panel";

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.useRealTimers();
});
beforeEach(() => localStorage.clear());

function deferred() {
  let resolve!: () => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

// The bar with an adapter the test drives: `found` is what a check finds.
function mount({ found = {} as Partial<UpdateHandle> | null, version = Promise.resolve("0.8.4") } = {}) {
  let onEvent: (event: DownloadEvent) => void = () => {};
  const downloading = deferred();
  const installing = deferred();
  const handle: UpdateHandle = {
    version: "0.9.0",
    body: "第一行\n第二行",
    canInstall: true,
    download: vi.fn((listener) => {
      onEvent = listener;
      return downloading.promise;
    }),
    install: vi.fn(() => installing.promise),
    close: vi.fn(() => Promise.resolve()),
    ...found,
  };
  const adapter = {
    check: vi.fn(async () => (found === null ? undefined : handle)),
    restart: vi.fn(() => Promise.resolve()),
  };
  const view = render(<UpdateBar adapter={adapter} loadVersion={() => version} />);
  const emit = (event: DownloadEvent) => act(() => onEvent(event));
  return { adapter, handle, downloading, installing, emit, view };
}

const bar = () => screen.getByRole("complementary", { name: "应用更新" });
const status = () => screen.getByRole("status");
const button = (name: string) => screen.queryByRole("button", { name });
const autoBox = () => screen.getByRole("checkbox", { name: "自动检查并下载新版本" }) as HTMLInputElement;
const click = (name: string) => act(async () => void fireEvent.click(button(name)!));
const flush = () => act(async () => {});

describe("statusText", () => {
  it.each([
    ["idle", "应用更新"],
    ["checking", "正在检查更新…"],
    ["latest", "已是最新版本"],
    ["available", "发现新版本 0.9.0"],
    ["downloading", "正在下载 0.9.0…"],
    ["ready", "0.9.0 已下载，等待安装"],
    ["installing", "正在安装，请稍候…"],
    ["installed", "0.9.0 已安装，等待重新启动"],
    ["error", "更新暂未完成"],
  ] as const)("%s: %s", (phase, text) => {
    expect(statusText({ phase, downloaded: 0, version: "0.9.0" })).toBe(text);
  });

  it("shows sizes in MB with one decimal", () => {
    expect(megabytes(5_242_880)).toBe("5.0");
    expect(megabytes(1_572_864)).toBe("1.5");
  });
});

describe("UpdateBar", () => {
  it("shows the running version once it is known, and … until then or when it fails", async () => {
    mount();
    expect(screen.getByText("版本 …")).toBeTruthy();
    await flush();
    expect(screen.getByText("版本 0.8.4")).toBeTruthy();
    cleanup();
    mount({ version: Promise.reject(new Error("not allowed")) });
    await flush();
    expect(screen.getByText("版本 …")).toBeTruthy();
  });

  it("starts idle with a check button and no highlight", async () => {
    mount();
    await flush();
    expect(status().textContent).toBe("应用更新");
    expect(status().getAttribute("aria-live")).toBe("polite");
    expect(bar().className).toBe("app-updater");
    expect(button("检查更新")!.hasAttribute("disabled")).toBe(false);
  });

  it("walks from a check by hand to the installer, with the progress on the way", async () => {
    localStorage.setItem(AUTO_UPDATE_KEY, "off");
    const { handle, downloading, installing, emit } = mount();
    await click("检查更新");
    expect(status().textContent).toBe("发现新版本 0.9.0");
    expect(bar().className).toBe("app-updater has-update");
    expect(button("检查更新")).toBeNull();

    await click("下载更新");
    expect(status().textContent).toBe("正在下载 0.9.0…");
    emit({ event: "Started", contentLength: 10_485_760 });
    emit({ event: "Progress", chunkLength: 5_242_880 });
    const progress = screen.getByRole("progressbar", { name: "更新下载进度" }) as HTMLProgressElement;
    expect([progress.value, progress.max]).toEqual([5_242_880, 10_485_760]);
    expect(screen.getByText("已下载 5.0 MB / 10.0 MB · 下载后校验签名")).toBeTruthy();

    await act(async () => downloading.resolve());
    expect(status().textContent).toBe("0.9.0 已下载，等待安装");
    expect(screen.getByText("更新已校验。选择方便的时候安装，重启后继续陪伴。")).toBeTruthy();
    expect(button("安装并重启")!.className).toBe("primary");

    await click("安装并重启");
    expect(handle.install).toHaveBeenCalledOnce();
    expect(status().textContent).toBe("正在安装，请稍候…");
    expect(screen.queryAllByRole("button")).toEqual([]);

    await act(async () => installing.reject("update install failed: no space"));
    expect(status().textContent).toBe("更新暂未完成");
    expect(screen.getByRole("alert").textContent).toBe(INSTALL_FAILED);
    expect(screen.getByRole("alert").className).toBe("update-error");
    expect(button("检查更新")).not.toBeNull();
  });

  it("shows an open-ended bar when the download's size is not known", async () => {
    const { emit } = mount();
    await click("检查更新");
    emit({ event: "Started", contentLength: 0 });
    emit({ event: "Progress", chunkLength: 1_048_576 });
    const progress = screen.getByRole("progressbar", { name: "更新下载进度" });
    expect(progress.hasAttribute("value")).toBe(false);
    expect(screen.getByText("已下载 1.0 MB · 下载后校验签名")).toBeTruthy();
  });

  it("says the update is installed and offers the restart when only the restart failed", async () => {
    const { adapter, downloading, installing } = mount();
    adapter.restart.mockImplementationOnce(() => Promise.reject("重启失败：exec"));
    await act(async () => downloading.resolve());
    await click("检查更新");
    await click("安装并重启");
    await act(async () => installing.resolve());
    expect(status().textContent).toBe("0.9.0 已安装，等待重新启动");
    expect(screen.getByText(INSTALLED_NOT_RESTARTED_TEXT)).toBeTruthy();
    expect(screen.queryByText("安装未完成，请重试下载，或从官网安装最新版。")).toBeNull();
    await click("重新启动");
    expect(adapter.restart).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("sends a system-wide install to the download page in the user's browser", async () => {
    mount({ found: { canInstall: false, downloadPage: "https://nookling.app/download/linux" } });
    await click("检查更新");
    expect(status().textContent).toBe("发现新版本 0.9.0");
    expect(button("下载更新")).toBeNull();
    const offer = screen.getByText(SYSTEM_MANAGED_TEXT);
    const link = offer.querySelector("a")!;
    expect([link.textContent, link.getAttribute("href"), link.target, link.rel]).toEqual([
      "官网下载安装包",
      "https://nookling.app/download/linux",
      "_blank",
      "noreferrer",
    ]);
  });

  it("shows the notes with their line breaks in the settings section", async () => {
    localStorage.setItem(AUTO_UPDATE_KEY, "off");
    mount();
    expect(screen.getByText("更新设置")).toBeTruthy();
    await click("检查更新");
    expect(screen.getByText("更新设置与本次更新内容")).toBeTruthy();
    const notes = document.querySelector(".update-notes")!;
    expect(notes.textContent).toBe("第一行\n第二行");
    const link = screen.getByText("官网下载安装包") as HTMLAnchorElement;
    expect([link.getAttribute("href"), link.target, link.rel]).toEqual([DOWNLOAD_PAGE, "_blank", "noreferrer"]);
    expect(screen.getByText("启动后及运行期间定时检查；安装前由你点击确认。已开始的下载会继续完成。")).toBeTruthy();
  });

  it("shows the check's failure and says it is latest when nothing is found", async () => {
    const { adapter } = mount({ found: null });
    await click("检查更新");
    expect(status().textContent).toBe("已是最新版本");
    adapter.check.mockRejectedValueOnce(new Error("Untrusted update destination"));
    await click("检查更新");
    expect(screen.getByRole("alert").textContent).toBe("暂时无法检查更新，请检查网络后重试。");
  });

  it("disables the check button while checking", async () => {
    const { adapter } = mount();
    adapter.check.mockImplementationOnce(() => new Promise(() => {}));
    await click("检查更新");
    expect(status().textContent).toBe("正在检查更新…");
    expect(button("检查更新")!.hasAttribute("disabled")).toBe(true);
  });
});

describe("UpdateBar: automatic mode", () => {
  it.each([
    [null, true, "on"],
    ["on", true, "on"],
    ["off", false, "off"],
    ["OFF", true, "on"],
    ["no", true, "on"],
  ])("reads %s as %s and writes %s back at start", async (stored, on, written) => {
    if (stored !== null) localStorage.setItem(AUTO_UPDATE_KEY, stored);
    mount();
    expect(autoBox().checked).toBe(on);
    expect(localStorage.getItem(AUTO_UPDATE_KEY)).toBe(written);
  });

  it("checks at once when ticked, and only stores the change when unticked", async () => {
    localStorage.setItem(AUTO_UPDATE_KEY, "off");
    const { adapter, handle } = mount({ found: null });
    await click("检查更新");
    expect(status().textContent).toBe("已是最新版本");
    await act(async () => void fireEvent.click(autoBox()));
    expect(adapter.check).toHaveBeenCalledTimes(2);
    expect(localStorage.getItem(AUTO_UPDATE_KEY)).toBe("on");
    await act(async () => void fireEvent.click(autoBox()));
    expect(adapter.check).toHaveBeenCalledTimes(2);
    expect(localStorage.getItem(AUTO_UPDATE_KEY)).toBe("off");
    expect(handle.download).not.toHaveBeenCalled();
  });

  it("keeps the mode for this run when storage cannot be used", () => {
    const failing = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readAutoUpdate()).toBe(true);
    failing.mockRestore();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    mount();
    act(() => void fireEvent.click(autoBox()));
    expect(autoBox().checked).toBe(false);
    vi.restoreAllMocks();
  });

  it("checks and downloads on its own shortly after start, and stops its timers when unmounted", async () => {
    vi.useFakeTimers();
    const { adapter, handle, view } = mount();
    await act(async () => vi.advanceTimersByTime(FIRST_CHECK_DELAY_MS - 1));
    expect(adapter.check).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(adapter.check).toHaveBeenCalledOnce();
    expect(handle.download).toHaveBeenCalledOnce();
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("UpdaterPanel", () => {
  it("renders nothing outside the desktop shell", () => {
    const { container } = render(<UpdaterPanel />);
    expect(container.innerHTML).toBe("");
  });
});

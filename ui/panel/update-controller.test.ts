import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RestartNeeded, SystemManagedInstall, type DownloadEvent, type UpdateHandle } from "./update-adapter";
import {
  CHECK_FAILED,
  DOWNLOAD_FAILED,
  INSTALL_FAILED,
  INSTALL_TIME_LIMIT_MS,
  RESTART_FAILED,
  UpdateController,
} from "./update-controller";
import { FIRST_CHECK_DELAY_MS, RECHECK_INTERVAL_MS, startUpdateSchedule } from "./update-schedule";
import type { UpdatePhase } from "./update-state";

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

function deferred<T = void>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

// A handle whose download and install the test settles by hand.
function fakeHandle(over: Partial<UpdateHandle> = {}) {
  let onEvent: (event: DownloadEvent) => void = () => {};
  const downloading = deferred();
  const installing = deferred();
  const handle = {
    version: "0.9.0",
    body: "修复了一些问题",
    canInstall: true,
    download: vi.fn((listener: (event: DownloadEvent) => void) => {
      onEvent = listener;
      return downloading.promise;
    }),
    install: vi.fn(() => installing.promise),
    close: vi.fn(() => Promise.resolve()),
    ...over,
  };
  return { handle, emit: (event: DownloadEvent) => onEvent(event), downloading, installing };
}

function setup(found: () => Promise<UpdateHandle | undefined>) {
  const adapter = { check: vi.fn(found), restart: vi.fn(() => Promise.resolve()) };
  const controller = new UpdateController(adapter);
  const phases: UpdatePhase[] = [];
  controller.subscribe((state) => {
    if (phases.at(-1) !== state.phase) phases.push(state.phase);
  });
  return { adapter, controller, phases };
}

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// A controller holding a downloaded update ("ready").
async function readyController() {
  const fake = fakeHandle();
  fake.downloading.resolve();
  const ctx = setup(async () => fake.handle);
  await ctx.controller.check();
  expect(ctx.controller.state.phase).toBe("ready");
  return { ...ctx, fake };
}

describe("UpdateController: checking", () => {
  it("starts idle and ends at latest when nothing is offered", async () => {
    const { controller, phases } = setup(async () => undefined);
    expect(controller.state).toEqual({ phase: "idle", downloaded: 0 });
    await controller.check();
    expect(phases).toEqual(["checking", "latest"]);
    expect(controller.state.version).toBeUndefined();
  });

  it("offers a found update without downloading it while automatic mode is off", async () => {
    const { handle } = fakeHandle();
    const { controller, phases } = setup(async () => handle);
    controller.auto = false;
    await controller.check();
    expect(phases).toEqual(["checking", "available"]);
    expect(controller.state).toMatchObject({ version: "0.9.0", notes: "修复了一些问题" });
    expect(handle.download).not.toHaveBeenCalled();
  });

  it("downloads a found update at once in automatic mode, counting the progress", async () => {
    const fake = fakeHandle();
    const { controller, phases } = setup(async () => fake.handle);
    const checking = controller.check();
    await settle();
    expect(controller.state.phase).toBe("downloading");
    fake.emit({ event: "Started", contentLength: 10_000 });
    fake.emit({ event: "Progress", chunkLength: 4_000 });
    fake.emit({ event: "Progress", chunkLength: 2_500 });
    expect(controller.state).toMatchObject({ phase: "downloading", downloaded: 6_500, total: 10_000 });
    fake.emit({ event: "Finished" });
    fake.downloading.resolve();
    await checking;
    expect(phases).toEqual(["checking", "available", "downloading", "ready"]);
  });

  it.each([
    ["the network or time-out", async () => Promise.reject(new Error("update check failed: timed out"))],
    ["an untrusted destination", async () => Promise.reject(new Error("Untrusted update destination"))],
  ])("fails the check on %s", async (_name, found) => {
    const { controller, phases } = setup(found);
    await controller.check();
    expect(phases).toEqual(["checking", "error"]);
    expect(controller.state.error).toBe(CHECK_FAILED);
  });

  it("closes the update found before when checking again, ignoring a failed close", async () => {
    const first = fakeHandle({ close: vi.fn(() => Promise.reject(new Error("gone"))) });
    const second = fakeHandle();
    const found = [first.handle, second.handle];
    const { controller } = setup(async () => found.shift());
    controller.auto = false;
    await controller.check();
    await controller.check();
    expect(first.handle.close).toHaveBeenCalledOnce();
    expect(controller.update).toBe(second.handle);
    expect(controller.state.phase).toBe("available");
  });

  it("cuts the notes to 3,000 UTF-16 units and keeps none for empty notes", async () => {
    const long = "😀".repeat(1_000) + "界".repeat(1_500);
    const found = [fakeHandle({ body: long }).handle, fakeHandle({ body: "" }).handle];
    const { controller } = setup(async () => found.shift());
    controller.auto = false;
    await controller.check();
    expect(controller.state.notes).toBe(long.slice(0, 3_000));
    expect(controller.state.notes).toHaveLength(3_000);
    await controller.check();
    expect(controller.state.notes).toBeUndefined();
  });

  it.each<[UpdatePhase]>([["checking"], ["downloading"], ["installing"], ["ready"], ["installed"]])(
    "does nothing when asked to check in the phase %s",
    async (phase) => {
      const { controller, adapter } = setup(async () => undefined);
      controller.set({ phase });
      await controller.check();
      expect(adapter.check).not.toHaveBeenCalled();
      expect(controller.state.phase).toBe(phase);
    },
  );
});

describe("UpdateController: downloading", () => {
  it.each([
    ["0", 0],
    ["null", null],
    ["missing", undefined],
  ])("takes a content length of %s as unknown", async (_name, contentLength) => {
    const fake = fakeHandle();
    const { controller } = setup(async () => fake.handle);
    void controller.check();
    await settle();
    fake.emit({ event: "Started", contentLength });
    fake.emit({ event: "Progress", chunkLength: 1_024 });
    expect(controller.state.total).toBeUndefined();
    expect(controller.state.downloaded).toBe(1_024);
  });

  it("fails a download into the error phase and may download again from there", async () => {
    const failing = fakeHandle();
    const { controller, phases } = setup(async () => failing.handle);
    const checking = controller.check();
    await settle();
    failing.emit({ event: "Started", contentLength: 100 });
    failing.emit({ event: "Progress", chunkLength: 60 });
    failing.downloading.reject("update signature rejected: bad key id");
    await checking;
    expect(controller.state).toMatchObject({ phase: "error", downloaded: 0, error: DOWNLOAD_FAILED });
    // A late event of the failed download changes nothing.
    failing.emit({ event: "Progress", chunkLength: 40 });
    expect(controller.state.downloaded).toBe(0);

    const retry = deferred();
    vi.mocked(failing.handle.download).mockImplementation(() => retry.promise);
    const downloading = controller.download();
    expect(controller.state).toMatchObject({ phase: "downloading", error: undefined, total: undefined });
    retry.resolve();
    await downloading;
    expect(phases).toEqual(["checking", "available", "downloading", "error", "downloading", "ready"]);
  });

  it.each<[UpdatePhase]>([["idle"], ["latest"], ["checking"], ["downloading"], ["ready"], ["installing"]])(
    "does nothing when asked to download in the phase %s",
    async (phase) => {
      const fake = fakeHandle();
      const { controller } = setup(async () => undefined);
      controller.update = fake.handle;
      controller.set({ phase });
      await controller.download();
      expect(fake.handle.download).not.toHaveBeenCalled();
    },
  );

  it("does nothing without an update", async () => {
    const { controller } = setup(async () => undefined);
    controller.set({ phase: "available" });
    await controller.download();
    expect(controller.state.phase).toBe("available");
  });
});

describe("UpdateController: a system-wide install", () => {
  it("offers the download page instead of downloading", async () => {
    const fake = fakeHandle({ canInstall: false, downloadPage: "https://updates.example.org/download/" });
    const { controller, phases } = setup(async () => fake.handle);
    await controller.check();
    await controller.download();
    expect(phases).toEqual(["checking", "available"]);
    expect(controller.state).toMatchObject({ managed: true, downloadPage: "https://updates.example.org/download/" });
    expect(fake.handle.download).not.toHaveBeenCalled();
  });

  it("turns a download refused as system-managed into the same offer", async () => {
    const fake = fakeHandle();
    const { controller } = setup(async () => fake.handle);
    const checking = controller.check();
    await settle();
    fake.downloading.reject(new SystemManagedInstall("managed"));
    await checking;
    expect(controller.state).toMatchObject({ phase: "available", managed: true, error: undefined });
  });
});

describe("UpdateController: installing", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("installs a downloaded update and then restarts", async () => {
    const { controller, adapter, fake, phases } = await readyController();
    const installing = controller.install();
    expect(controller.state.phase).toBe("installing");
    fake.installing.resolve();
    await installing;
    expect(fake.handle.install).toHaveBeenCalledOnce();
    expect(adapter.restart).toHaveBeenCalledOnce();
    expect(phases.slice(-2)).toEqual(["installing", "installed"]);
  });

  it("fails an install into the error phase", async () => {
    const { controller, adapter, fake } = await readyController();
    const installing = controller.install();
    fake.installing.reject("update install failed: disk full");
    await installing;
    expect(controller.state).toMatchObject({ phase: "error", error: INSTALL_FAILED });
    expect(adapter.restart).not.toHaveBeenCalled();
  });

  it("says the update is installed when only the restart failed, and restarts on request", async () => {
    const { controller, adapter, fake } = await readyController();
    adapter.restart.mockImplementationOnce(() => Promise.reject("重启失败：no such file"));
    const installing = controller.install();
    fake.installing.resolve();
    await installing;
    expect(controller.state).toMatchObject({ phase: "installed", error: RESTART_FAILED });
    await controller.restart();
    expect(adapter.restart).toHaveBeenCalledTimes(2);
    expect(controller.state).toMatchObject({ phase: "installed", error: undefined });
  });

  it("waits for the user's restart when the installer could not start the new version", async () => {
    const { controller, adapter, fake } = await readyController();
    const installing = controller.install();
    fake.installing.reject(new RestartNeeded("更新已安装，重新启动程序后生效。"));
    await installing;
    expect(controller.state).toMatchObject({ phase: "installed", error: undefined });
    expect(adapter.restart).not.toHaveBeenCalled();
  });

  it("gives up installing after its time limit", async () => {
    const { controller } = await readyController();
    const installing = controller.install();
    await vi.advanceTimersByTimeAsync(INSTALL_TIME_LIMIT_MS - 1);
    expect(controller.state.phase).toBe("installing");
    await vi.advanceTimersByTimeAsync(1);
    await installing;
    expect(controller.state).toMatchObject({ phase: "error", error: INSTALL_FAILED });
  });

  it.each<[UpdatePhase]>([["available"], ["error"], ["downloading"], ["installing"]])(
    "does nothing when asked to install in the phase %s",
    async (phase) => {
      const { controller, fake } = await readyController();
      controller.set({ phase });
      await controller.install();
      expect(fake.handle.install).not.toHaveBeenCalled();
    },
  );

  it("restarts only once an update is installed", async () => {
    const { controller, adapter } = await readyController();
    await controller.restart();
    expect(adapter.restart).not.toHaveBeenCalled();
  });
});

describe("UpdateController: schedule", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("checks shortly after start and every six hours while automatic mode is on", async () => {
    const { controller, adapter } = setup(async () => undefined);
    const stop = startUpdateSchedule(controller);
    await vi.advanceTimersByTimeAsync(FIRST_CHECK_DELAY_MS - 1);
    expect(adapter.check).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(adapter.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(RECHECK_INTERVAL_MS - FIRST_CHECK_DELAY_MS - 1);
    expect(adapter.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(adapter.check).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(RECHECK_INTERVAL_MS);
    expect(adapter.check).toHaveBeenCalledTimes(3);
    stop();
    await vi.advanceTimersByTimeAsync(RECHECK_INTERVAL_MS * 2);
    expect(adapter.check).toHaveBeenCalledTimes(3);
  });

  it("does not check on its own while automatic mode is off, and a check by hand stops at available", async () => {
    const fake = fakeHandle();
    const { controller, adapter } = setup(async () => fake.handle);
    controller.auto = false;
    startUpdateSchedule(controller);
    await vi.advanceTimersByTimeAsync(RECHECK_INTERVAL_MS * 2);
    expect(adapter.check).not.toHaveBeenCalled();
    await controller.check();
    expect(controller.state.phase).toBe("available");
    expect(fake.handle.download).not.toHaveBeenCalled();
  });

  it("leaves a downloaded update waiting at the six-hour check", async () => {
    const { controller, adapter } = await readyController();
    startUpdateSchedule(controller);
    await vi.advanceTimersByTimeAsync(RECHECK_INTERVAL_MS);
    expect(adapter.check).toHaveBeenCalledOnce();
    expect(controller.state.phase).toBe("ready");
  });

  it("stops before the first check when stopped at once", async () => {
    const { controller, adapter } = setup(async () => undefined);
    startUpdateSchedule(controller)();
    await vi.advanceTimersByTimeAsync(RECHECK_INTERVAL_MS);
    expect(adapter.check).not.toHaveBeenCalled();
  });
});

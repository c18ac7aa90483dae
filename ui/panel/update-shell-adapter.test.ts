import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../shell/fake-bridge";
import { RestartNeeded, SystemManagedInstall, type DownloadEvent } from "./update-adapter";
import {
  CHECK_TIMEOUT_MS,
  DOWNLOAD_EVENT,
  DOWNLOAD_TIMEOUT_MS,
  INSTALLED_NOT_RESTARTED_TEXT,
  shellUpdateAdapter,
  SYSTEM_MANAGED_TEXT,
} from "./update-shell-adapter";
import { UPDATE_SITE_ORIGIN } from "./update-site";

const PACKAGE = `${UPDATE_SITE_ORIGIN}/downloads/updates/nookling-0.9.0-x86_64.tar.gz`;

function reply(extra: Record<string, unknown> = {}, url: unknown = PACKAGE) {
  return {
    rid: 7,
    currentVersion: "0.8.4",
    version: "0.9.0",
    date: null,
    body: "notes",
    rawJson: { version: "0.9.0", platforms: { "linux-x86_64-tar": { url, signature: "sig" } } },
    canInstall: true,
    downloadPage: "https://nookling.app/download/",
    ...extra,
  };
}

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  bridge.handle("plugin:resources|close", () => null);
});
afterEach(() => {
  delete window.__nookling;
});

const called = (command: string) => bridge.calls.filter((c) => c.command === command).map((c) => c.args);

describe("shellUpdateAdapter.check", () => {
  it("asks with the check's time-out and keeps the update's handle", async () => {
    bridge.handle("plugin:updater|check", () => reply());
    const handle = await shellUpdateAdapter.check();
    expect(called("plugin:updater|check")).toEqual([{ timeout: CHECK_TIMEOUT_MS }]);
    expect(handle).toMatchObject({ version: "0.9.0", body: "notes", canInstall: true, downloadPage: "https://nookling.app/download/" });
    await handle!.close();
    expect(called("plugin:resources|close")).toEqual([{ rid: 7 }]);
  });

  it("finds nothing when the channel offers nothing", async () => {
    bridge.handle("plugin:updater|check", () => null);
    await expect(shellUpdateAdapter.check()).resolves.toBeUndefined();
  });

  it.each([
    ["a package outside the update site", reply({}, "https://nookling.app.example/downloads/updates/x")],
    ["a package address that is not text", reply({}, [PACKAGE])],
    ["no package list", reply({ rawJson: { version: "0.9.0", url: PACKAGE } })],
    ["a version that is not a semantic version", reply({ version: "latest" })],
  ])("refuses %s and releases the handle", async (_name, answer) => {
    bridge.handle("plugin:updater|check", () => answer);
    await expect(shellUpdateAdapter.check()).rejects.toThrow();
    expect(called("plugin:resources|close")).toEqual([{ rid: 7 }]);
  });

  it.each([
    ["the running version", "0.8.4"],
    ["an older version", "0.8.3"],
    ["a pre-release of the running version", "0.8.4-rc.1"],
  ])("offers nothing for %s", async (_name, version) => {
    bridge.handle("plugin:updater|check", () => reply({ version }));
    await expect(shellUpdateAdapter.check()).resolves.toBeUndefined();
    expect(called("plugin:resources|close")).toEqual([{ rid: 7 }]);
  });

  it("compares with the application version when the reply names none", async () => {
    bridge.handle("plugin:app|version", () => "0.9.0");
    bridge.handle("plugin:updater|check", () => reply({ currentVersion: undefined }));
    await expect(shellUpdateAdapter.check()).resolves.toBeUndefined();
  });

  it("marks a system-wide install", async () => {
    bridge.handle("plugin:updater|check", () => reply({ canInstall: false }));
    expect((await shellUpdateAdapter.check())!.canInstall).toBe(false);
  });
});

describe("an update handle", () => {
  async function found() {
    bridge.handle("plugin:updater|check", () => reply());
    return (await shellUpdateAdapter.check())!;
  }

  it("downloads with the download's time-out, passing on only this update's events", async () => {
    const handle = await found();
    bridge.handle("plugin:updater|download", () => {
      bridge.deliver(DOWNLOAD_EVENT, { rid: 7, event: "Started", data: { contentLength: 2048 } });
      bridge.deliver(DOWNLOAD_EVENT, { rid: 8, event: "Progress", data: { chunkLength: 99 } });
      bridge.deliver(DOWNLOAD_EVENT, { rid: 7, event: "Progress", data: { chunkLength: 1024 } });
      bridge.deliver(DOWNLOAD_EVENT, { rid: 7, event: "Progress", data: { chunkLength: "1024" } });
      bridge.deliver(DOWNLOAD_EVENT, { rid: 7, event: "Finished" });
      return null;
    });
    const events: DownloadEvent[] = [];
    await handle.download((event) => events.push(event));
    expect(called("plugin:updater|download")).toEqual([{ rid: 7, timeout: DOWNLOAD_TIMEOUT_MS }]);
    expect(events).toEqual([
      { event: "Started", contentLength: 2048 },
      { event: "Progress", chunkLength: 1024 },
      { event: "Finished" },
    ]);
    expect(bridge.listenerCount(DOWNLOAD_EVENT)).toBe(0);
  });

  it.each([
    ["the system-managed refusal", SYSTEM_MANAGED_TEXT, SystemManagedInstall],
    ["any other failure", "update download failed: status 404", undefined],
  ])("tells %s apart", async (_name, text, kind) => {
    const handle = await found();
    bridge.handle("plugin:updater|download", () => {
      throw text;
    });
    const failure = await handle.download(() => {}).catch((reason: unknown) => reason);
    if (kind) expect(failure).toBeInstanceOf(kind);
    else expect(failure).toBe(text);
    expect(bridge.listenerCount(DOWNLOAD_EVENT)).toBe(0);
  });

  it.each([
    ["an installed update that did not start", INSTALLED_NOT_RESTARTED_TEXT, RestartNeeded],
    ["a failed install", "update install failed: no space", undefined],
  ])("tells %s apart", async (_name, text, kind) => {
    const handle = await found();
    bridge.handle("plugin:updater|install", () => {
      throw text;
    });
    const failure = await handle.install().catch((reason: unknown) => reason);
    expect(called("plugin:updater|install")).toEqual([{ rid: 7 }]);
    if (kind) expect(failure).toBeInstanceOf(kind);
    else expect(failure).toBe(text);
  });

  it("restarts through the process command", async () => {
    bridge.handle("plugin:process|restart", () => null);
    await shellUpdateAdapter.restart();
    expect(called("plugin:process|restart")).toEqual([{}]);
  });
});

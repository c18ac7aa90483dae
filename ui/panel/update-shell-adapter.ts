// The update controller's adapter over the shell's updater commands (only the panel window is
// admitted to them). Replies are read tolerantly; a manifest that would download from anywhere
// but the update site is refused before the page keeps its handle.
import { invoke, listen } from "../shell";
import { members, optionalText } from "../session/wire/read-fields";
import { compareVersions } from "./semantic-version";
import { isTrustedUpdateDestination } from "./update-destination";
import {
  RestartNeeded,
  SystemManagedInstall,
  type DownloadEvent,
  type UpdateAdapter,
  type UpdateHandle,
} from "./update-adapter";

export const CHECK_TIMEOUT_MS = 20_000;
export const DOWNLOAD_TIMEOUT_MS = 300_000;
export const DOWNLOAD_EVENT = "updater-download";

// The native side's own texts for the two outcomes the bar tells apart from a plain failure.
export const SYSTEM_MANAGED_TEXT = "当前安装由系统管理，无法在应用内更新。请从官网下载安装最新版本。";
export const INSTALLED_NOT_RESTARTED_TEXT = "更新已安装，重新启动程序后生效。";

export function appVersion(): Promise<string> {
  return invoke<unknown>("plugin:app|version").then((value) => {
    if (typeof value !== "string") throw new Error("the version is not text");
    return value;
  });
}

function readDownloadEvent(payload: unknown, rid: number): DownloadEvent | undefined {
  const fields = members(payload);
  if (fields.rid !== rid) return undefined;
  const data = members(fields.data);
  switch (fields.event) {
    case "Started":
      return { event: "Started", contentLength: typeof data.contentLength === "number" ? data.contentLength : null };
    case "Progress":
      if (typeof data.chunkLength !== "number" || !(data.chunkLength >= 0)) return undefined;
      return { event: "Progress", chunkLength: data.chunkLength };
    case "Finished":
      return { event: "Finished" };
    default:
      return undefined;
  }
}

function closeHandle(rid: number): Promise<void> {
  return invoke("plugin:resources|close", { rid }).then(() => {});
}

function handleFor(rid: number, reply: Record<string, unknown>, version: string): UpdateHandle {
  return {
    version,
    body: optionalText(reply.body),
    canInstall: reply.canInstall !== false,
    downloadPage: optionalText(reply.downloadPage),
    async download(onEvent) {
      const stop = await listen<unknown>(DOWNLOAD_EVENT, (payload) => {
        const event = readDownloadEvent(payload, rid);
        if (event) onEvent(event);
      });
      try {
        await invoke("plugin:updater|download", { rid, timeout: DOWNLOAD_TIMEOUT_MS });
      } catch (reason) {
        throw reason === SYSTEM_MANAGED_TEXT ? new SystemManagedInstall(reason) : reason;
      } finally {
        await stop().catch(() => {});
      }
    },
    async install() {
      try {
        await invoke("plugin:updater|install", { rid });
      } catch (reason) {
        throw reason === INSTALLED_NOT_RESTARTED_TEXT ? new RestartNeeded(reason) : reason;
      }
    },
    close: () => closeHandle(rid),
  };
}

export const shellUpdateAdapter: UpdateAdapter = {
  async check() {
    const reply = await invoke<unknown>("plugin:updater|check", { timeout: CHECK_TIMEOUT_MS });
    if (reply === null || reply === undefined) return undefined;
    const fields = members(reply);
    const rid = fields.rid;
    if (typeof rid !== "number") throw new Error("the update has no handle");
    const refuse = async (why: string): Promise<never> => {
      await closeHandle(rid).catch(() => {});
      throw new Error(why);
    };
    if (!isTrustedUpdateDestination(fields.rawJson)) return refuse("Untrusted update destination");
    const version = optionalText(fields.version);
    const current = optionalText(fields.currentVersion) ?? (await appVersion());
    const order = version === undefined ? undefined : compareVersions(version, current);
    if (version === undefined || order === undefined) return refuse("Unreadable update version");
    // Only a strictly newer version is an update.
    if (order <= 0) {
      await closeHandle(rid).catch(() => {});
      return undefined;
    }
    return handleFor(rid, fields, version);
  },
  async restart() {
    await invoke("plugin:process|restart");
  },
};

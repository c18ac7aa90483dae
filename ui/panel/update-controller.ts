// The update bar's state machine: checks the update channel, downloads what it offers and
// installs it when asked. The platform work (manifest, download, signature, installer, restart)
// is the adapter's; the phases keep the operations from overlapping.
import { RestartNeeded, SystemManagedInstall, type UpdateAdapter, type UpdateHandle } from "./update-adapter";
import { downloadProgress, type UpdateState } from "./update-state";
import { withTimeLimit } from "./with-time-limit";

export const CHECK_FAILED = "暂时无法检查更新，请检查网络后重试。";
export const DOWNLOAD_FAILED = "更新下载或签名校验未完成，请重试。当前版本仍可继续使用。";
export const INSTALL_FAILED = "安装未完成，请重试下载，或从官网安装最新版。";
export const RESTART_FAILED = "重新启动未完成，请退出程序后再次打开。";

export const NOTES_LIMIT = 3_000;
// Installing normally ends this process; if it has neither ended nor failed by then, it is
// treated as failed so the bar never waits for ever.
export const INSTALL_TIME_LIMIT_MS = 150_000;

type Listener = (state: UpdateState) => void;

export class UpdateController {
  state: UpdateState = { phase: "idle", downloaded: 0 };
  auto = true;
  update: UpdateHandle | undefined;
  private readonly listeners = new Set<Listener>();

  constructor(private readonly adapter: UpdateAdapter) {}

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  set(changes: Partial<UpdateState>): void {
    this.state = { ...this.state, ...changes };
    for (const listener of [...this.listeners]) listener(this.state);
  }

  async check(): Promise<void> {
    const { phase } = this.state;
    if (phase === "checking" || phase === "downloading" || phase === "installing" || phase === "ready" || phase === "installed") {
      return;
    }
    this.set({ phase: "checking", error: undefined, downloaded: 0, total: undefined });
    let found: UpdateHandle | undefined;
    try {
      const previous = this.update;
      this.update = undefined;
      if (previous) await previous.close().catch(() => {});
      found = await this.adapter.check();
      if (!found) {
        this.set({ phase: "latest", version: undefined, notes: undefined, managed: undefined, downloadPage: undefined });
        return;
      }
      this.update = found;
      this.set({
        phase: "available",
        version: found.version,
        notes: typeof found.body === "string" && found.body !== "" ? found.body.slice(0, NOTES_LIMIT) : undefined,
        managed: found.canInstall ? undefined : true,
        downloadPage: found.downloadPage,
      });
    } catch {
      this.set({ phase: "error", error: CHECK_FAILED });
      return;
    }
    if (this.auto) await this.download();
  }

  async download(): Promise<void> {
    const handle = this.update;
    const { phase, managed } = this.state;
    if (!handle || managed || (phase !== "available" && phase !== "error")) return;
    this.set({ phase: "downloading", downloaded: 0, total: undefined, error: undefined });
    const current = () => this.update === handle && this.state.phase === "downloading";
    try {
      await handle.download((event) => {
        const progress = downloadProgress(this.state, event);
        if (current() && progress) this.set(progress);
      });
      this.set({ phase: "ready" });
    } catch (reason) {
      if (reason instanceof SystemManagedInstall) {
        this.set({ phase: "available", downloaded: 0, total: undefined, managed: true });
        return;
      }
      this.set({ phase: "error", downloaded: 0, error: DOWNLOAD_FAILED });
    }
  }

  async install(): Promise<void> {
    const handle = this.update;
    if (!handle || this.state.phase !== "ready") return;
    this.set({ phase: "installing", error: undefined });
    try {
      await withTimeLimit(handle.install(), INSTALL_TIME_LIMIT_MS);
    } catch (reason) {
      if (reason instanceof RestartNeeded) this.set({ phase: "installed" });
      else this.set({ phase: "error", error: INSTALL_FAILED });
      return;
    }
    // Installed: from here on only the restart is missing.
    this.set({ phase: "installed" });
    await this.restart();
  }

  // Starts the installed version; only once an update is installed.
  async restart(): Promise<void> {
    if (this.state.phase !== "installed") return;
    this.set({ error: undefined });
    try {
      await withTimeLimit(this.adapter.restart(), INSTALL_TIME_LIMIT_MS);
    } catch {
      this.set({ error: RESTART_FAILED });
    }
  }
}

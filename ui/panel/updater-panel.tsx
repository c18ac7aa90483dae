// The update bar above the panel's column: the running version, the state of the update found
// last, and the buttons that check, download and install it. Only inside the desktop shell.
import "./updater-panel.css";
import { useEffect, useState } from "react";
import { inShell } from "../shell";
import { readAutoUpdate, writeAutoUpdate } from "./auto-update-setting";
import { CardBoundary } from "./card-boundary";
import type { UpdateAdapter } from "./update-adapter";
import { UpdateController } from "./update-controller";
import type { UpdateState } from "./update-state";
import { startUpdateSchedule } from "./update-schedule";
import { appVersion, INSTALLED_NOT_RESTARTED_TEXT, shellUpdateAdapter, SYSTEM_MANAGED_TEXT } from "./update-shell-adapter";
import { DOWNLOAD_PAGE } from "./update-site";

const BYTES_PER_MB = 1_048_576;

export function UpdaterPanel() {
  if (!inShell) return null;
  return (
    <CardBoundary fallback={null}>
      <UpdateBar adapter={shellUpdateAdapter} loadVersion={appVersion} />
    </CardBoundary>
  );
}

export function statusText(state: UpdateState): string {
  const version = state.version ?? "";
  switch (state.phase) {
    case "checking":
      return "正在检查更新…";
    case "latest":
      return "已是最新版本";
    case "available":
      return `发现新版本 ${version}`;
    case "downloading":
      return `正在下载 ${version}…`;
    case "ready":
      return `${version} 已下载，等待安装`;
    case "installing":
      return "正在安装，请稍候…";
    case "installed":
      return `${version} 已安装，等待重新启动`;
    case "error":
      return "更新暂未完成";
    case "idle":
      return "应用更新";
  }
}

export function megabytes(bytes: number): string {
  return (bytes / BYTES_PER_MB).toFixed(1);
}

const HIGHLIGHTED = new Set<UpdateState["phase"]>(["ready", "downloading", "error", "available", "installed"]);
const WITHOUT_CHECK = new Set<UpdateState["phase"]>(["ready", "available", "downloading", "installing", "installed"]);

function DownloadProgress({ downloaded, total }: { downloaded: number; total?: number }) {
  return (
    <>
      {total !== undefined ? (
        <progress aria-label="更新下载进度" value={Math.min(downloaded, total)} max={total} />
      ) : (
        <progress aria-label="更新下载进度" />
      )}
      <small className="update-size">
        已下载 {megabytes(downloaded)} MB{total !== undefined ? ` / ${megabytes(total)} MB` : ""} · 下载后校验签名
      </small>
    </>
  );
}

function DownloadPageLink({ href }: { href: string }) {
  return (
    <a href={href} target="_blank" rel="noreferrer">
      官网下载安装包
    </a>
  );
}

export function UpdateBar({ adapter, loadVersion }: { adapter: UpdateAdapter; loadVersion: () => Promise<string> }) {
  const [controller] = useState(() => new UpdateController(adapter));
  const [state, setState] = useState(controller.state);
  const [auto, setAuto] = useState(readAutoUpdate);
  const [version, setVersion] = useState<string>();

  useEffect(() => controller.subscribe(setState), [controller]);

  useEffect(() => {
    controller.auto = auto;
    writeAutoUpdate(auto);
  }, [controller, auto]);

  useEffect(() => {
    let live = true;
    loadVersion().then(
      (text) => live && setVersion(text),
      () => {},
    );
    const stop = startUpdateSchedule(controller);
    return () => {
      live = false;
      stop();
    };
  }, [controller, loadVersion]);

  const toggleAuto = (on: boolean) => {
    setAuto(on);
    controller.auto = on;
    if (on) void controller.check();
  };

  const { phase, notes, error } = state;
  return (
    <aside className={HIGHLIGHTED.has(phase) ? "app-updater has-update" : "app-updater"} aria-label="应用更新">
      <div className="update-summary">
        <span>版本 {version ?? "…"}</span>
        <span className="update-status" role="status" aria-live="polite">
          {statusText(state)}
        </span>
        {!WITHOUT_CHECK.has(phase) && (
          <button type="button" disabled={phase === "checking"} onClick={() => void controller.check()}>
            检查更新
          </button>
        )}
        {phase === "available" && !state.managed && (
          <button type="button" onClick={() => void controller.download()}>
            下载更新
          </button>
        )}
        {phase === "ready" && (
          <button type="button" className="primary" onClick={() => void controller.install()}>
            安装并重启
          </button>
        )}
        {phase === "installed" && (
          <button type="button" className="primary" onClick={() => void controller.restart()}>
            重新启动
          </button>
        )}
      </div>
      {phase === "downloading" && <DownloadProgress downloaded={state.downloaded} total={state.total} />}
      {phase === "ready" && <p>更新已校验。选择方便的时候安装，重启后继续陪伴。</p>}
      {phase === "installed" && <p>{INSTALLED_NOT_RESTARTED_TEXT}</p>}
      {phase === "available" && state.managed && (
        <p className="update-managed">
          {SYSTEM_MANAGED_TEXT} <DownloadPageLink href={state.downloadPage ?? DOWNLOAD_PAGE} />
        </p>
      )}
      {error !== undefined && (
        <p className="update-error" role="alert">
          {error}
        </p>
      )}
      <details className="update-settings">
        <summary>更新设置{notes !== undefined ? "与本次更新内容" : ""}</summary>
        <label className="update-auto">
          <input type="checkbox" checked={auto} onChange={(event) => toggleAuto(event.target.checked)} />
          自动检查并下载新版本
        </label>
        <p>启动后及运行期间定时检查；安装前由你点击确认。已开始的下载会继续完成。</p>
        {notes !== undefined && <p className="update-notes">{notes}</p>}
        <DownloadPageLink href={DOWNLOAD_PAGE} />
      </details>
    </aside>
  );
}

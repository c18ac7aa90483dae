// The interaction panel: one column showing the partner, the care actions, the shared room with
// its letters, receipts, pairing and settings. It reads the session's snapshot and acts only through
// commands to the session window.
import "./panel.css";
import { lazy, Suspense, useEffect, useState } from "react";
import { usePanelErrorRelay } from "../diagnostics/panel-error-relay";
import { AvatarFigure } from "../figures/avatar-figure";
import { MailScene } from "../figures/mail-scene";
import { inShell } from "../shell";
import { isLetterKind } from "../session/action-kinds";
import type { Snapshot } from "../session/records";
import { sendCommand } from "../session/send-command";
import { useSnapshot } from "../session/use-snapshot";
import { Card, CardBoundary, PAGE_PLACEHOLDER } from "./card-boundary";
import { CareCard } from "./care-card";
import { MyStatusEditor } from "./my-status-editor";
import { WeatherShare } from "./weather-share";
import { useComposeState } from "./compose-state";
import { PairingCard } from "./pairing-card";
import { PanelFooter } from "./panel-footer";
import { PanelHeader } from "./panel-header";
import { PeerCard } from "./peer-card";
import { ReceiptList } from "./receipt-list";
import type { SectionRequest } from "./room/room-sections";
import { DEFAULT_PROFILE_NAME, useNativePanel, useShellListener } from "./use-native-panel";

// The shared room with its letters (below the first screen) and the settings are fetched when
// first shown: before pairing, and until the settings open, their code, styles and pictures stay
// out of the page.
const SharedRoom = lazy(() => import("./room/shared-room").then((m) => ({ default: m.SharedRoom })));
const ComposeCard = lazy(() => import("./compose-card").then((m) => ({ default: m.ComposeCard })));
const Inbox = lazy(() => import("./inbox").then((m) => ({ default: m.Inbox })));
const SettingsCard = lazy(() => import("./settings-card").then((m) => ({ default: m.SettingsCard })));
const ProblemReport = lazy(() => import("../diagnostics/problem-report").then((m) => ({ default: m.ProblemReport })));

export function PanelView() {
  return (
    <CardBoundary
      fallback={
        <main className="panel">
          <p className="error" role="alert">
            {PAGE_PLACEHOLDER}
          </p>
          <button type="button" onClick={() => window.location.reload()}>
            重新载入
          </button>
        </main>
      }
    >
      <PanelPage />
    </CardBoundary>
  );
}

// The error line: an error wins over a notice.
function MessageLine({ s }: { s: Snapshot }) {
  if (typeof s.error === "string" && s.error !== "") {
    return (
      <p className="error" role="alert" id="panel-error">
        {s.error}
      </p>
    );
  }
  if (typeof s.notice === "string" && s.notice !== "") {
    return (
      <p className="notice" role="status" id="panel-notice">
        {s.notice}
      </p>
    );
  }
  return null;
}

// The courier of my last sent letter, then the courier of letters that arrived.
function LetterCouriers({ s }: { s: Snapshot }) {
  const outbound = s.outbound && isLetterKind(s.outbound.kind) ? s.outbound : undefined;
  return (
    <>
      <MailScene mode="send" profile={s.profile} event={outbound} />
      <MailScene mode="receive" event={s.delivery} />
    </>
  );
}

function PanelPage() {
  const s = useSnapshot();
  const send = sendCommand;
  const native = useNativePanel();
  usePanelErrorRelay();
  const compose = useComposeState(s, send, native.profile);

  const [settingsOpen, setSettingsOpen] = useState(false);
  const [careExpanded, setCareExpanded] = useState(false);
  const [codeInput, setCodeInput] = useState("");
  const [serverInput, setServerInput] = useState(s.server);
  const [previewOpen, setPreviewOpen] = useState(false);
  const [revokeOpen, setRevokeOpen] = useState(false);

  // A section asked for is shown by the room once it is there, even when its code was still
  // loading; a request made before pairing is dropped.
  const paired = s.paired !== undefined;
  const [roomRequest, setRoomRequest] = useState<SectionRequest | undefined>();
  useShellListener<unknown>("navigate", (section) => {
    if (paired && typeof section === "string") setRoomRequest({ section });
  });
  useEffect(() => {
    if (!paired) setRoomRequest(undefined);
  }, [paired]);

  // The address field follows the address in use, replacing what was typed.
  useEffect(() => setServerInput(s.server), [s.server]);
  // The revoke confirmation belongs to one pair on one service under one profile.
  const pairId = s.paired?.id;
  useEffect(() => setRevokeOpen(false), [pairId, native.profile, s.server]);

  return (
    <main className="panel">
      <PanelHeader settingsOpen={settingsOpen} onToggleSettings={() => setSettingsOpen((open) => !open)} />
      {!inShell ? <p className="notice preview-notice">界面预览 · 联机和原生桌宠请在桌面应用中体验</p> : null}
      {native.profile !== DEFAULT_PROFILE_NAME ? <p className="dev-badge">隔离测试身份：{native.profile}</p> : null}
      <Card resetKey={s}>
        <PeerCard s={s} figure={<AvatarFigure large profile={s.peerProfile} />} />
      </Card>
      <Card resetKey={s}>
        <LetterCouriers s={s} />
      </Card>
      <p className="muted intro">关心TA，寄点心意，一起养宠物。需要时，让小助手递个台阶。</p>
      <Card resetKey={s} id="avatar">
        <MyStatusEditor s={s} send={send} />
      </Card>
      <MessageLine s={s} />
      {paired ? (
        <>
          <Card resetKey={s}>
            <CareCard s={s} send={send} expanded={careExpanded} onToggle={() => setCareExpanded((open) => !open)} />
          </Card>
          <Card resetKey={s} id="room">
            <SharedRoom
              s={s}
              send={send}
              weather={(shown) => <WeatherShare s={shown} send={send} />}
              request={roomRequest}
              onRequestShown={() => setRoomRequest(undefined)}
            >
              <Card resetKey={s}>
                <ComposeCard s={s} send={send} compose={compose} />
              </Card>
              <Card resetKey={s} id="inbox">
                <Inbox s={s} send={send} compose={compose} />
              </Card>
            </SharedRoom>
          </Card>
        </>
      ) : (
        <Card resetKey={s}>
          <PairingCard s={s} send={send} codeInput={codeInput} onCodeInput={setCodeInput} />
        </Card>
      )}
      <Card resetKey={s}>
        <ReceiptList s={s} />
      </Card>
      <Card resetKey={s}>
        <PanelFooter s={s} send={send} interactive={native.interactive} />
      </Card>
      {settingsOpen ? (
        <Card resetKey={s}>
          <SettingsCard
            s={s}
            send={send}
            serverInput={serverInput}
            onServerInput={setServerInput}
            previewOpen={previewOpen}
            onTogglePreview={() => setPreviewOpen((open) => !open)}
            revokeOpen={revokeOpen}
            onRevokeOpen={setRevokeOpen}
            problemReport={
              <Suspense fallback={null}>
                <ProblemReport s={s} send={send} />
              </Suspense>
            }
          />
        </Card>
      ) : null}
      <p className="privacy">
        不监控屏幕、文件或键盘。关闭面板后桌宠仍运行，可从菜单栏退出。
        <br />
        纸条与绘画在服务信箱最多保留 7 天，尚未提供端到端加密。连接和错误诊断保留14天；每日活跃和功能类型次数汇总保留90天，不含私人正文。
      </p>
    </main>
  );
}

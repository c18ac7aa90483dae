import { usePanelErrorRelay } from "../diagnostics/panel-error-relay";
import { ActivityLabels, MoodLabels } from "../session/labels";
import { ownLookup } from "../session/own-lookup";
import type { Profile, Snapshot } from "../session/records";
import { useSnapshot } from "../session/use-snapshot";

function label(table: Readonly<Record<string, string>>, key: string): string {
  return ownLookup(table, key) ?? key;
}

function connectionText(s: Snapshot): string {
  if (s.connected) return "已连接";
  return s.connecting ? "正在连接…" : "未连接";
}

function ProfileLine({ who, profile }: { who: string; profile: Profile | undefined }) {
  return (
    <p className="profile-line">
      <strong>{who}</strong>
      {profile ? ` ${profile.nickname} · ${label(MoodLabels, profile.mood)} · ${label(ActivityLabels, profile.activity)}` : " 暂无状态"}
    </p>
  );
}

// The interaction panel: the session's connection state and both partners' status.
export function PanelView() {
  const s = useSnapshot();
  usePanelErrorRelay();
  return (
    <main className="panel">
      <header className="panel-header">
        <h1>Nookling</h1>
        <span className="connection-state">{connectionText(s)}</span>
      </header>
      {s.error ? <p className="alert" role="alert">{s.error}</p> : null}
      {s.notice ? <p className="notice">{s.notice}</p> : null}
      <section className="card">
        <p>{s.paired ? "已配对" : "未配对"}</p>
        <ProfileLine who="我：" profile={s.profile} />
        <ProfileLine who="对方：" profile={s.peerProfile} />
      </section>
    </main>
  );
}

// "我的小分身": pick one's own character, nickname, colour, mood and activity and share them for
// a while; a live preview shows the figure the partner will see.
import type { Snapshot } from "../session/records";
import type { SessionCommand } from "../session/schemas";
import { MyStatusForm } from "./my-status-form";
import { ClosedSummary } from "./my-status-summary";
import { useMyStatusDraft } from "./use-my-status-draft";
import "./avatar-cards.css";

interface Props {
  s: Snapshot;
  send: (command: SessionCommand) => Promise<unknown>;
}

export function MyStatusEditor({ s, send }: Props) {
  const { editing, toggle, draft, change, duration, setDuration, saving } = useMyStatusDraft(s);
  return (
    <section id="avatar" className="card my-status">
      <div className="section-heading">
        <h2>我的小分身</h2>
        <button type="button" className="text-button" onClick={toggle}>
          {editing ? "收起" : "切换角色 / 更新状态"}
        </button>
      </div>
      {!editing ? (
        <ClosedSummary draft={draft} />
      ) : (
        <MyStatusForm s={s} send={send} draft={draft} change={change} duration={duration} setDuration={setDuration} saving={saving} />
      )}
    </section>
  );
}

// "我的小分身": pick one's own character, nickname, colour, mood and activity and share them for
// a while; a live preview shows the figure the partner will see.
import { useState } from "react";
import { AvatarFigure } from "../figures/avatar-figure";
import { ActivityLabels, MoodLabels } from "../session/labels";
import { readProfile } from "../session/profile-reader";
import { Activities, defaultProfile, Moods, type Profile, type Snapshot } from "../session/records";
import type { SessionCommand } from "../session/schemas";
import {
  AvatarChoices,
  avatarName,
  ColorChoices,
  DEFAULT_STATUS_DURATION,
  StatusDurationLabels,
  StatusDurations,
  type StatusDuration,
} from "./avatar-choices";
import { useStatusSaving } from "./use-status-saving";
import "./avatar-cards.css";

export const NICKNAME_MAX = 16;

interface Props {
  s: Snapshot;
  send: (command: SessionCommand) => Promise<unknown>;
}

function profileRequest(draft: Profile, duration: StatusDuration): SessionCommand {
  const { avatar, nickname, color, mood, activity } = draft;
  return { op: "profile.set", profile: { avatar, nickname, color, mood, activity }, duration };
}

// A titled drop-down menu over a fixed list of values.
function MenuField<T extends string | number>(props: {
  title: string;
  label: string;
  value: T;
  options: ReadonlyArray<readonly [T, string]>;
  disabled?: boolean;
  onChange: (value: T) => void;
}) {
  const { title, label, value, options, disabled, onChange } = props;
  return (
    <label>
      {title}
      <select
        aria-label={label}
        value={String(value)}
        disabled={disabled}
        onChange={(e) => {
          const chosen = options.find(([v]) => String(v) === e.target.value);
          if (chosen) onChange(chosen[0]);
        }}
      >
        {options.map(([v, text]) => (
          <option key={String(v)} value={String(v)}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

function ClosedSummary({ draft }: { draft: Profile }) {
  return (
    <div className="my-live-preview">
      <AvatarFigure profile={draft} />
      <p className="muted">
        {draft.nickname} · {avatarName(draft.avatar)} · {MoodLabels[draft.mood]} · {ActivityLabels[draft.activity]}
        <br />
        对方桌面上的角色会跟随你的分享改变。
      </p>
    </div>
  );
}

export function MyStatusEditor({ s, send }: Props) {
  const current = s.profile ? readProfile(s.profile) : defaultProfile();
  const [editing, setEditing] = useState(false);
  const [edited, setDraft] = useState<Profile>(current);
  const [duration, setDuration] = useState<StatusDuration>(DEFAULT_STATUS_DURATION);
  const saving = useStatusSaving(s, () => setEditing(false));
  // While closed the draft is the shared profile itself; opening starts from it.
  const draft = editing ? edited : current;
  const change = (fields: Partial<Profile>) => setDraft((d) => ({ ...d, ...fields }));

  const toggle = () => {
    saving.end();
    if (!editing) setDraft(current);
    setEditing(!editing);
  };
  const canSave = s.connected && draft.nickname.trim() !== "" && !saving.saving;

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
        <>
          <div className="avatar-options" role="group" aria-label="选择我的角色">
            {AvatarChoices.map((choice) => {
              const chosen = draft.avatar === choice.avatar;
              return (
                <button
                  key={choice.avatar}
                  type="button"
                  className="avatar-option"
                  aria-pressed={chosen}
                  disabled={saving.saving}
                  onClick={() => change({ avatar: choice.avatar })}
                >
                  <AvatarFigure profile={{ ...defaultProfile(), avatar: choice.avatar }} />
                  <strong>{choice.name}</strong>
                  <span>{choice.description}</span>
                  <small>{chosen ? "已选中" : "选择角色"}</small>
                </button>
              );
            })}
          </div>
          <p className="muted">选择你在对方桌面上的小分身，保存后同步。角色不会随状态到期而恢复。</p>
          <label className="nickname-field">
            昵称
            <input
              aria-label="我的昵称"
              value={draft.nickname}
              maxLength={NICKNAME_MAX}
              onChange={(e) => change({ nickname: e.target.value })}
            />
          </label>
          <div className="mood-previews" role="group" aria-label="心情人物预览">
            {Moods.map((mood) => (
              <button key={mood} type="button" aria-pressed={draft.mood === mood} onClick={() => change({ mood })}>
                <AvatarFigure profile={{ ...draft, mood, activity: "free" }} />
                {MoodLabels[mood]}
              </button>
            ))}
          </div>
          <div className="my-live-preview">
            <AvatarFigure profile={draft} />
            <p>
              你在对方桌面上的样子 · {MoodLabels[draft.mood]} / {ActivityLabels[draft.activity]}
            </p>
          </div>
          <div className="status-fields">
            <MenuField
              title="心情"
              label="我的心情"
              value={draft.mood}
              options={Moods.map((mood) => [mood, MoodLabels[mood]])}
              onChange={(mood) => change({ mood })}
            />
            <MenuField
              title="正在做什么"
              label="我的活动"
              value={draft.activity}
              options={Activities.map((activity) => [activity, ActivityLabels[activity]])}
              onChange={(activity) => change({ activity })}
            />
          </div>
          <div className="status-fields">
            <MenuField
              title="状态有效期"
              label="状态有效期"
              value={duration}
              options={StatusDurations.map((minutes) => [minutes, StatusDurationLabels[minutes]])}
              onChange={setDuration}
            />
            <MenuField
              title="云朵配色"
              label="角色配色"
              value={draft.color}
              disabled={draft.avatar === "cool-cat"}
              options={ColorChoices.map((c) => [c.color, c.label])}
              onChange={(color) => change({ color })}
            />
          </div>
          <p className="muted">到期恢复平常 / 有空。会议中与休息中暂停即时动作；信件安静留在信箱，不要求回复。</p>
          <button
            type="button"
            className="primary"
            disabled={!canSave}
            onClick={() => saving.save(() => send(profileRequest(draft, duration)))}
          >
            {saving.saving ? "正在分享…" : "保存角色与状态"}
          </button>
        </>
      )}
    </section>
  );
}

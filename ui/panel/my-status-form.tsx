// The status card while open: the character, nickname, mood, activity, how long the status
// lasts and the colour, with a live preview of the figure, and the button that shares them.
import { AvatarFigure } from "../figures/avatar-figure";
import { ActivityLabels, MoodLabels } from "../session/labels";
import { Activities, Moods, type Profile, type Snapshot } from "../session/records";
import type { SessionCommand } from "../session/schemas";
import { ColorChoices, StatusDurationLabels, StatusDurations, type StatusDuration } from "./avatar-choices";
import { AvatarOptions } from "./avatar-options";
import { TextLimits } from "../tables/generated/text-limits";
import { MenuField } from "./menu-field";
import type { StatusSaving } from "./use-status-saving";

export const NICKNAME_MAX = TextLimits.nickname;

interface Props {
  s: Snapshot;
  send: (command: SessionCommand) => Promise<unknown>;
  draft: Profile;
  change: (fields: Partial<Profile>) => void;
  duration: StatusDuration;
  setDuration: (duration: StatusDuration) => void;
  saving: StatusSaving;
}

function profileRequest(draft: Profile, duration: StatusDuration): SessionCommand {
  const { avatar, nickname, color, mood, activity } = draft;
  return { op: "profile.set", profile: { avatar, nickname, color, mood, activity }, duration };
}

export function MyStatusForm({ s, send, draft, change, duration, setDuration, saving }: Props) {
  const canSave = s.connected && draft.nickname.trim() !== "" && !saving.saving;
  return (
    <>
      <AvatarOptions chosen={draft.avatar} disabled={saving.saving} onChoose={(avatar) => change({ avatar })} />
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
  );
}

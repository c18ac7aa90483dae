// The status card while closed: the figure the partner sees now, with its words.
import { AvatarFigure } from "../figures/avatar-figure";
import { ActivityLabels, MoodLabels } from "../session/labels";
import type { Profile } from "../session/records";
import { avatarName } from "./avatar-choices";

export function ClosedSummary({ draft }: { draft: Profile }) {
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

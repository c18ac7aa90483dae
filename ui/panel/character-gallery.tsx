// "角色小剧场": a read-only gallery of one's figure in every care pose, mood and activity, with
// replays of the hug and pat performances. Nothing here is sent to the partner.
import { useState } from "react";
import { AvatarFigure } from "../figures/avatar-figure";
import { PetTheatre } from "../figures/pet-theatre";
import { ActivityLabels, MoodLabels } from "../session/labels";
import { readProfile } from "../session/profile-reader";
import { defaultProfile, Moods, type Activity, type Profile } from "../session/records";
import { CareActions } from "./care-actions";
import "./avatar-cards.css";

const GalleryActivities: readonly Activity[] = ["focus", "meeting", "rest"];

function PoseCell({ profile, pose, caption }: { profile: Profile; pose?: string; caption: string }) {
  return (
    <figure>
      <AvatarFigure pose={pose} profile={profile} />
      <figcaption>{caption}</figcaption>
    </figure>
  );
}

export function CharacterGallery({ profile: given }: { profile?: Profile }) {
  const profile = given ? readProfile(given) : defaultProfile();
  const [pose, setPose] = useState("idle");
  const [replays, setReplays] = useState(0);
  const play = (next: string) => {
    setPose(next);
    setReplays((n) => n + 1);
  };
  const plain = { ...defaultProfile(), avatar: profile.avatar };

  return (
    <section className="card character-gallery">
      <div className="section-heading">
        <h2>角色小剧场</h2>
        <span>原创 2D 动作预览 · 不发送给对方</span>
      </div>
      <p className="muted">用表情、小道具和动作替你传递关心。云朵保留原有配色；B 猫系使用黑灰穿搭。</p>
      <div className="theatre-preview">
        <PetTheatre key={replays} pose={pose} profile={profile} />
        <div className="theatre-buttons">
          <button type="button" onClick={() => play("hug")}>
            预览抱抱小演出
          </button>
          <button type="button" onClick={() => play("pat")}>
            预览摸摸头小演出
          </button>
        </div>
      </div>
      <div className="pose-grid">
        {CareActions.map((action) => (
          <PoseCell key={action.kind} profile={profile} pose={action.kind} caption={action.label} />
        ))}
      </div>
      <h3>心情也会写在脸上</h3>
      <div className="pose-grid">
        {Moods.map((mood) => (
          <PoseCell key={mood} profile={{ ...plain, mood }} caption={MoodLabels[mood]} />
        ))}
      </div>
      <h3>各忙各的，也在一起</h3>
      <div className="pose-grid">
        {GalleryActivities.map((activity) => (
          <PoseCell key={activity} profile={{ ...plain, activity, color: "lavender" }} caption={ActivityLabels[activity]} />
        ))}
      </div>
    </section>
  );
}

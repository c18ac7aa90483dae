import { ActivityLabels, MoodLabels } from "../session/labels";
import type { Profile } from "../session/records";

// Developer page showing a profile in every mood and activity.
export function CharacterGallery({ profile }: { profile: Profile }) {
  return (
    <section className="gallery" data-avatar={profile.avatar}>
      <h1>{profile.nickname}</h1>
      <ul>
        {Object.values(MoodLabels).map((label) => (
          <li key={label}>{label}</li>
        ))}
        {Object.values(ActivityLabels).map((label) => (
          <li key={label}>{label}</li>
        ))}
      </ul>
    </section>
  );
}

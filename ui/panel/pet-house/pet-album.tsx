// The album of the couple's photos with the pet: one button per photo, and the chosen photo as a
// frame with both avatars (as they were, or as they are now when the photo kept none) around the
// pet as it was.
import { AvatarFigure } from "../../figures/avatar-figure";
import type { PetPhoto, Snapshot } from "../../session/records";
import { formatShortTime } from "../room/format-short-time";
import { AnimalSprite } from "./animal-sprite";

interface Props {
  photos: readonly PetPhoto[];
  s: Snapshot;
  selected: string;
  onSelect: (id: string) => void;
}

export function PetAlbum({ photos, s, selected, onSelect }: Props) {
  if (photos.length === 0) return null;
  const photo = selected === "" ? undefined : photos.find((p) => p.id === selected);
  return (
    <>
      <h4>我们的合照册 · 最多12张</h4>
      <div className="row house-album">
        {photos.map((p, index) => (
          <button key={`${index}:${p.id}`} type="button" className={p.id === selected ? "selected" : undefined} onClick={() => onSelect(p.id)}>
            {formatShortTime(p.at)}
          </button>
        ))}
      </div>
      {photo ? (
        <div className="house-photo">
          <AvatarFigure profile={photo.profiles?.[0] ?? s.profile} />
          <AnimalSprite pet={photo} animate={false} />
          <AvatarFigure profile={photo.profiles?.[1] ?? s.peerProfile} />
          <p>
            {photo.name} · {formatShortTime(photo.at)}
          </p>
        </div>
      ) : null}
    </>
  );
}

// The shared pet drawn from its atlas: one cell cropped through a view box, standing on the
// bottom of a 256 × 256 picture, with its accessory on top. The pose follows the latest care and
// the frame follows the sprite's clock, which runs only while the sprite animates and the page
// is visible.
import { useState } from "react";
import { animalAtlasSize, spriteViewSize, type PetPose } from "../../figures/animal-atlas-cells";
import type { PetDecoration } from "../../session/records";
import { ANIMAL_ATLAS_URLS } from "./animal-atlas";
import { PetAccessory } from "./pet-accessory";
import { atlasKind, atlasRect, petPoseAt, poseEntry, spriteFrame, type LatestCare } from "./pet-pose";
import { useFrameClock } from "./use-frame-clock";
import { useUnseen } from "../../figures/pacing/sight";
import { useReducedMotion } from "./use-reduced-motion";
import "./animal-sprite.css";

export const ATLAS_MISSING = "宠物图片暂未加载";

/** What the sprite reads of a shared pet or of a photo of it. */
export interface SpritePet {
  kind: string;
  name: string;
  decoration: PetDecoration;
  last?: LatestCare;
}

interface Props {
  pet: SpritePet;
  // A pose forced by the caller, instead of the one the latest care plays.
  pose?: PetPose;
  animate?: boolean;
  quiet?: boolean;
}

export function AnimalSprite({ pet, pose: forced, animate = true, quiet = false }: Props) {
  const reduced = useReducedMotion();
  const unseen = useUnseen();
  const animating = animate && !reduced && !quiet;
  // Nobody sees the window: the frames stand still where they are, as the figures do.
  const clock = useFrameClock(animating && !unseen, `${animate} ${quiet} ${reduced} ${unseen}`);
  const kind = atlasKind(pet.kind);

  // A failed atlas shows the placeholder until the pet's kind changes; every change of kind tries
  // the atlas again, also one that failed before.
  const [failed, setFailed] = useState(false);
  const [shownKind, setShownKind] = useState(pet.kind);
  if (shownKind !== pet.kind) {
    setShownKind(pet.kind);
    setFailed(false);
  }

  const played = petPoseAt(pet.last, clock, quiet);
  const pose = forced ?? played.pose;
  const frame = spriteFrame(pose, forced !== undefined ? clock : played.elapsed, animating);
  const cell = atlasRect(kind, pose, frame);
  return (
    <span className="animal-sprite" role="img" aria-label={`${pet.name} · ${poseEntry(pose).label}`} data-pose={pose} data-frame={frame}>
      {failed ? (
        <span className="muted">{ATLAS_MISSING}</span>
      ) : (
        <svg viewBox={`0 0 ${spriteViewSize} ${spriteViewSize}`} aria-hidden="true">
          <svg
            x={(spriteViewSize - cell.width) / 2}
            y={spriteViewSize - cell.height}
            width={cell.width}
            height={cell.height}
            viewBox={`${cell.x} ${cell.y} ${cell.width} ${cell.height}`}
          >
            <image href={ANIMAL_ATLAS_URLS[kind]} x={0} y={0} width={animalAtlasSize} height={animalAtlasSize} onError={() => setFailed(true)} />
          </svg>
          <PetAccessory decoration={pet.decoration} pose={pose} />
        </svg>
      )}
    </span>
  );
}

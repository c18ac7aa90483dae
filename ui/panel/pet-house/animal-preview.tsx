// A fold where the user plays any pose of the shared pet on this computer alone.
import { useState } from "react";
import type { PetPose } from "../../figures/animal-atlas-cells";
import { AnimalSprite, type SpritePet } from "./animal-sprite";
import { PoseButtons } from "./pose-buttons";

export function AnimalPreview({ pet }: { pet: SpritePet }) {
  const [pose, setPose] = useState<PetPose>("idle");
  return (
    <details className="animal-preview">
      <summary>看看它的动作 · 本地预览</summary>
      <p className="muted">只播放图片序列，不发送照顾、不增加成长。</p>
      <AnimalSprite pet={pet} pose={pose} />
      <PoseButtons chosen={pose} onChoose={setPose} />
    </details>
  );
}

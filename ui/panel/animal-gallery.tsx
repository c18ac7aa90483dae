// Developer page of the shared pet's animals: both atlases with every pose and decoration.
// It connects to nothing and sends nothing.
import { useState } from "react";
import type { PetPose } from "../figures/animal-atlas-cells";
import { PetDecorations, type PetDecoration } from "../session/records";
import { AnimalSprite } from "./pet-house/animal-sprite";
import { poseEntry } from "./pet-house/pet-pose";
import { PoseButtons } from "./pet-house/pose-buttons";
import { DECORATION_NAMES } from "./pet-house/pet-house-tables";
import "./pet-house/pet-house.css";

const ANIMALS = [
  { kind: "cat", title: "奶油小猫", name: "小猫" },
  { kind: "dog", title: "焦糖小狗", name: "小狗" },
] as const;

export function AnimalGallery() {
  return (
    <main className="animal-gallery">
      <h1>共同宠物 · 图片序列帧</h1>
      <p className="muted">每只6种动作，每种6帧。预览不连接服务，不改变照顾次数。</p>
      <div className="animal-gallery-grid">
        {ANIMALS.map((animal) => (
          <AnimalCard key={animal.kind} {...animal} />
        ))}
      </div>
    </main>
  );
}

function AnimalCard({ kind, title, name }: (typeof ANIMALS)[number]) {
  const [pose, setPose] = useState<PetPose>("idle");
  const [decoration, setDecoration] = useState<PetDecoration>("none");
  return (
    <section className="card house">
      <h2>{title}</h2>
      <AnimalSprite pet={{ kind, name, decoration }} pose={pose} />
      <p>{poseEntry(pose).label} · 6帧循环</p>
      <PoseButtons chosen={pose} onChoose={setPose} />
      <label>
        装饰预览
        <select value={decoration} onChange={(event) => setDecoration(event.target.value as PetDecoration)}>
          {PetDecorations.map((d) => (
            <option key={d} value={d}>
              {DECORATION_NAMES[d]}
            </option>
          ))}
        </select>
      </label>
    </section>
  );
}

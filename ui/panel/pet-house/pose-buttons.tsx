// The row of the six pose buttons of the local preview and the gallery; the chosen one is marked.
import { petPoseTables, type PetPose } from "../../figures/animal-atlas-cells";

export function PoseButtons({ chosen, onChoose }: { chosen: PetPose; onChoose: (pose: PetPose) => void }) {
  return (
    <div className="pose-buttons">
      {petPoseTables.map(({ pose, label }) => (
        <button key={pose} type="button" className={pose === chosen ? "selected" : undefined} onClick={() => onChoose(pose)}>
          {label}
        </button>
      ))}
    </div>
  );
}

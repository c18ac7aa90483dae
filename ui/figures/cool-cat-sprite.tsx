// The cool-cat figure: one cell of the atlas, cropped by the view box and scaled to fit.
import { COOL_CAT_ATLAS_URL } from "./cool-cat-atlas";
import { coolCatAtlasSize, coolCatCell } from "./cool-cat-cells";
import { coolCatFrame } from "./cool-cat-frame";
import { readPose, type FigureProps } from "./figure-input";

export function CoolCatSprite({ pose: given, large = false, profile }: FigureProps) {
  const pose = readPose(given);
  const cell = coolCatCell(coolCatFrame(pose, profile));
  const classes = ["pet-art", "cool-cat", large ? "large" : "", `cat-${pose}`].filter(Boolean).join(" ");
  return (
    <div className={classes} role="img" aria-label={`B 高冷猫系小分身 · ${pose}`} data-pose={pose} data-avatar="cool-cat">
      <svg
        className="cat-sprite"
        aria-hidden="true"
        viewBox={`${cell.x} ${cell.y} ${cell.width} ${cell.height}`}
        preserveAspectRatio="xMidYMid meet"
      >
        <image href={COOL_CAT_ATLAS_URL} x={0} y={0} width={coolCatAtlasSize} height={coolCatAtlasSize} />
      </svg>
    </div>
  );
}

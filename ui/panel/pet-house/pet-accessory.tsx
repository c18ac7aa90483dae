// The collar or scarf drawn over the sprite's cell, at the same place in every pose that wears one.
import { accessoryShiftY, petAccessoryArt, posesWearingAccessories, type PetPose } from "../../figures/animal-atlas-cells";
import type { PetDecoration } from "../../session/records";

export function PetAccessory({ decoration, pose }: { decoration: PetDecoration; pose: PetPose }) {
  if (!posesWearingAccessories.includes(pose)) return null;
  const className = `animal-accessory accessory-${pose}`;
  const shift = `translate(0 ${accessoryShiftY})`;
  if (decoration === "collar") {
    const { band, bandColour, bandWidth, tag } = petAccessoryArt.collar;
    return (
      <g className={className} transform={shift}>
        <path d={band} fill="none" stroke={bandColour} strokeWidth={bandWidth} />
        <circle cx={tag.cx} cy={tag.cy} r={tag.r} fill={tag.fill} />
      </g>
    );
  }
  if (decoration === "scarf") {
    const { path, fill, stroke, strokeWidth } = petAccessoryArt.scarf;
    return <path className={className} transform={shift} d={path} fill={fill} stroke={stroke} strokeWidth={strokeWidth} strokeLinejoin="round" />;
  }
  return null;
}

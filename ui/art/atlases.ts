// The three sprite atlases: which file each is, which cells it uses and the drawing of each cell.

import type { AtlasCell } from "../figures/cool-cat-cells";
import { coolCatAtlasSize, coolCatCell, coolCatFrameCount } from "../figures/cool-cat-cells";
import {
  accessoryShiftY,
  animalAtlasSize,
  animalCell,
  collarBandPoints,
  petFramesPerPose,
  petPoseTables,
  posesWearingAccessories,
  spritePointInCell,
  type AnimalAtlasKind,
} from "../figures/animal-atlas-cells";
import { coolCatFrameSvg } from "./cool-cat";
import { petFrameSvg } from "./house-pets";

/** Transparent pixels kept round every picture inside its cell. */
export const cellMargin = 6;

export interface AtlasFrame {
  cell: AtlasCell;
  /** The frame's SVG source, exactly the cell's size. */
  svg: () => string;
}

export interface AtlasSpec {
  /** The asset name, also the file name without ".png". */
  name: string;
  size: number;
  frames: AtlasFrame[];
  /** For the house pets: which animal, so previews can dress it as the sprite does. */
  kind?: AnimalAtlasKind;
  /** Points per cell that the drawing must cover (for the house pets: the neck under the collar). */
  mustCover?: { cell: AtlasCell; points: (readonly [number, number])[] }[];
}

const coolCat: AtlasSpec = {
  name: "cool-cat-atlas-v1",
  size: coolCatAtlasSize,
  frames: Array.from({ length: coolCatFrameCount }, (_, frame) => ({
    cell: coolCatCell(frame),
    svg: () => coolCatFrameSvg(frame),
  })),
};

function housePet(kind: AnimalAtlasKind): AtlasSpec {
  const frames: AtlasFrame[] = [];
  const mustCover: NonNullable<AtlasSpec["mustCover"]> = [];
  petPoseTables.forEach(({ pose }, row) => {
    for (let column = 0; column < petFramesPerPose; column++) {
      const cell = animalCell(kind, row, column);
      frames.push({ cell, svg: () => petFrameSvg(kind, row, column) });
      if (posesWearingAccessories.includes(pose)) {
        mustCover.push({ cell, points: collarBandPoints.map((p) => spritePointInCell(cell, p, accessoryShiftY)) });
      }
    }
  });
  return { name: `house-${kind}-atlas-v1`, size: animalAtlasSize, kind, frames, mustCover };
}

export const atlases: AtlasSpec[] = [coolCat, housePet("cat"), housePet("dog")];

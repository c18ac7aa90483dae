// The three sprite atlases: which file each is, which cells it uses and the drawing of each cell.

import type { AtlasCell } from "../pet/cool-cat-cells";
import { coolCatAtlasSize, coolCatCell, coolCatFrameCount } from "../pet/cool-cat-cells";
import { coolCatFrameSvg } from "./cool-cat";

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

export const atlases: AtlasSpec[] = [coolCat];

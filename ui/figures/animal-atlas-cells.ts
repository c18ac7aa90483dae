// Cell layout of the shared pet's two sprite atlases (house cat and house dog): six poses in
// rows, six looping frames in columns, at uneven edges that fall in the gaps between pictures.
// The art script packs the atlases from these tables and the sprite crops them with them.

import type { AtlasCell } from "./cool-cat-cells";

export const animalAtlasSize = 1254;

export type AnimalAtlasKind = "cat" | "dog";

/** The poses in row order, with the label shown to the user and each frame's duration. */
export const petPoseTables = [
  { pose: "idle", label: "待机", frameMs: 360 },
  { pose: "feed", label: "吃饭", frameMs: 180 },
  { pose: "play", label: "玩耍", frameMs: 180 },
  { pose: "clean", label: "清洁", frameMs: 200 },
  { pose: "sleep", label: "睡觉", frameMs: 500 },
  { pose: "happy", label: "开心", frameMs: 180 },
] as const;

export type PetPose = (typeof petPoseTables)[number]["pose"];

export const petFramesPerPose = 6;

const rowEdges: Record<AnimalAtlasKind, readonly number[]> = {
  cat: [0, 209, 418, 627, 836, 1017, 1254],
  dog: [0, 209, 418, 627, 836, 1016, 1254],
};
const commonColumnEdges = [0, 209, 418, 627, 836, 1045, 1254] as const;
/** The cat's happy row alone is cut differently: its second and third cells are 218 and 200 wide. */
const catHappyColumnEdges = [0, 209, 427, 627, 836, 1045, 1254] as const;
const happyRow = 5;

export function animalRowEdges(kind: AnimalAtlasKind): readonly number[] {
  return rowEdges[kind];
}

export function animalColumnEdges(kind: AnimalAtlasKind, row: number): readonly number[] {
  return kind === "cat" && row === happyRow ? catHappyColumnEdges : commonColumnEdges;
}

/** The cell at a row (pose) and column (frame), both already within 0 to 5. */
export function animalCell(kind: AnimalAtlasKind, row: number, column: number): AtlasCell {
  const rows = animalRowEdges(kind);
  const columns = animalColumnEdges(kind, row);
  const top = rows[row];
  const bottom = rows[row + 1];
  const left = columns[column];
  const right = columns[column + 1];
  if (top === undefined || bottom === undefined || left === undefined || right === undefined) {
    throw new RangeError(`no ${kind} cell at row ${row}, column ${column}`);
  }
  return { x: left, y: top, width: right - left, height: bottom - top };
}

/**
 * The sprite shows a cell in a 256 × 256 picture, centred horizontally and standing on the bottom
 * edge, and draws the collar or scarf on top at fixed places in that picture. The drawings keep
 * the neck there in every pose that wears them.
 */
export const spriteViewSize = 256;
export const accessoryShiftY = 18;
/** Poses that wear the collar or scarf (every pose but sleep). */
export const posesWearingAccessories: readonly PetPose[] = ["idle", "feed", "play", "clean", "happy"];

/** The drawn accessories, in the sprite's picture before the shift. */
const collarBand = { from: [104, 179], control: [129, 190], to: [151, 177] } as const;
export const petAccessoryArt = {
  collar: {
    band: `M${collarBand.from.join(" ")}Q${collarBand.control.join(" ")} ${collarBand.to.join(" ")}`,
    bandColour: "#91aa91",
    bandWidth: 7,
    tag: { cx: 130, cy: 187, r: 5, fill: "#d9ba70" },
  },
  scarf: {
    path: "M104 176Q129 188 153 175L151 187L135 191L144 214L132 217L123 190L106 186Z",
    fill: "#cf9398",
    stroke: "#ac7780",
    strokeWidth: 1,
  },
} as const;

/** Points along the middle of the collar's band, which the drawings must cover with the neck. */
export const collarBandPoints: readonly (readonly [number, number])[] = [0, 0.25, 0.5, 0.75, 1].map((t) => {
  const along = (i: 0 | 1) => (1 - t) ** 2 * collarBand.from[i] + 2 * (1 - t) * t * collarBand.control[i] + t ** 2 * collarBand.to[i];
  return [along(0), along(1)] as const;
});

/** Where a point of the sprite's picture falls inside a cell, relative to the cell's corner. */
export function spritePointInCell(cell: AtlasCell, point: readonly [number, number], shiftY = 0): [number, number] {
  const left = (spriteViewSize - cell.width) / 2;
  const top = spriteViewSize - cell.height;
  return [point[0] - left, point[1] + shiftY - top];
}

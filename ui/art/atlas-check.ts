// Pixel checks of a packed sprite atlas, shared by the packing script (which refuses to write a
// bad atlas) and the tests of the committed files.

import type { AtlasCell } from "../pet/cool-cat-cells";

/** An image as straight (not premultiplied) RGBA bytes, row by row. */
export interface RgbaImage {
  width: number;
  height: number;
  data: Uint8Array;
}

export function alphaAt(image: RgbaImage, x: number, y: number): number {
  return image.data[(y * image.width + x) * 4 + 3] ?? 0;
}

/**
 * Everything wrong with where the pictures lie: a used cell that is empty, and every run of
 * visible pixels outside the used cells' inner areas (each cell shrunk by the margin).
 */
export function placementProblems(image: RgbaImage, usedCells: readonly AtlasCell[], margin: number): string[] {
  const problems: string[] = [];
  const allowed = new Uint8Array(image.width * image.height);
  for (const cell of usedCells) {
    let visible = 0;
    for (let y = cell.y + margin; y < cell.y + cell.height - margin; y++) {
      for (let x = cell.x + margin; x < cell.x + cell.width - margin; x++) {
        allowed[y * image.width + x] = 1;
        if (alphaAt(image, x, y) > 0) visible++;
      }
    }
    if (visible === 0) problems.push(`cell at ${cell.x},${cell.y} is empty`);
  }
  const strayByCell = new Map<string, number>();
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      if (allowed[y * image.width + x] || alphaAt(image, x, y) === 0) continue;
      const home = usedCells.find((c) => x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height);
      const where = home ? `the margin of the cell at ${home.x},${home.y}` : "no used cell";
      strayByCell.set(where, (strayByCell.get(where) ?? 0) + 1);
    }
  }
  for (const [where, count] of strayByCell) problems.push(`${count} visible pixels in ${where}`);
  return problems;
}

/** Points of a cell (relative to its corner) that are not opaque enough. */
export function clearPoints(
  image: RgbaImage,
  cell: AtlasCell,
  points: readonly (readonly [number, number])[],
  minAlpha = 200,
): [number, number][] {
  return points
    .map(([px, py]) => [Math.round(cell.x + px), Math.round(cell.y + py)] as [number, number])
    .filter(([x, y]) => alphaAt(image, x, y) < minAlpha);
}

// Pixel checks of a packed sprite atlas, shared by the packing script (which refuses to write a
// bad atlas) and the tests of the committed files.

import type { AtlasCell } from "../figures/cool-cat-cells";
import { cellMargin, type AtlasSpec } from "./atlases";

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

export interface PngFormat {
  width: number;
  height: number;
  /** 6 = RGBA, 4 = grey and alpha, 3 = palette, 2 = RGB, 0 = grey. */
  colourType: number;
  /** A tRNS chunk gives a palette or RGB image its transparency. */
  transparencyChunk: boolean;
}

const pngSignature = [137, 80, 78, 71, 13, 10, 26, 10];

/** The header facts of a PNG file, read from its chunks without decoding the pixels. */
export function pngFormat(bytes: Uint8Array): PngFormat {
  if (bytes.length < 33 || pngSignature.some((b, i) => bytes[i] !== b)) throw new Error("not a PNG file");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const chunkType = (at: number) => String.fromCharCode(...bytes.subarray(at + 4, at + 8));
  if (chunkType(8) !== "IHDR") throw new Error("PNG file without a header chunk first");
  const format: PngFormat = {
    width: view.getUint32(16),
    height: view.getUint32(20),
    colourType: bytes[25] ?? -1,
    transparencyChunk: false,
  };
  for (let at = 8; at + 8 <= bytes.length; at += 12 + view.getUint32(at)) {
    const type = chunkType(at);
    if (type === "tRNS") format.transparencyChunk = true;
    if (type === "IDAT" || type === "IEND") break;
  }
  return format;
}

export function hasAlpha(format: PngFormat): boolean {
  return format.colourType === 6 || format.colourType === 4 || format.transparencyChunk;
}

/** Every placement problem of an atlas and every point its drawings must cover but leave clear. */
export function atlasProblems(spec: AtlasSpec, image: RgbaImage): string[] {
  const problems = placementProblems(image, spec.frames.map((f) => f.cell), cellMargin);
  for (const { cell, points } of spec.mustCover ?? []) {
    const missed = clearPoints(image, cell, points);
    if (missed.length > 0) problems.push(`cell at ${cell.x},${cell.y} leaves ${missed.map((p) => p.join(",")).join(" ")} uncovered`);
  }
  return problems;
}

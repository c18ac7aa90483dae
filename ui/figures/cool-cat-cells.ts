// Cell layout of the cool-cat sprite atlas. The grid is uneven on purpose: each edge falls in
// the empty gap between two pictures. The art script packs the atlas from these edges and the
// figure crops it with them, so they live here only.

export const coolCatAtlasSize = 1254;

/** Top edge of each row, then the bottom edge of the last row. */
export const coolCatRowEdges = [0, 323, 628, 937, 1254] as const;
/** Left edge of each column, then the right edge of the last column. */
export const coolCatColumnEdges = [0, 320, 627, 941, 1254] as const;

/** Frames 0 to 13 hold pictures; the last two cells of the bottom row are never shown. */
export const coolCatFrameCount = 14;

export interface AtlasCell {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The atlas cell of a frame: frame i lies in row i div 4 and column i mod 4. */
export function coolCatCell(frame: number): AtlasCell {
  const row = Math.floor(frame / 4);
  const column = frame % 4;
  const top = coolCatRowEdges[row];
  const bottom = coolCatRowEdges[row + 1];
  const left = coolCatColumnEdges[column];
  const right = coolCatColumnEdges[column + 1];
  if (!Number.isInteger(frame) || top === undefined || bottom === undefined || left === undefined || right === undefined) {
    throw new RangeError(`no cool-cat cell for frame ${frame}`);
  }
  return { x: left, y: top, width: right - left, height: bottom - top };
}

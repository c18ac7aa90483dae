// The cool-cat sprite atlas: a 1254 × 1254 picture holding a 4 × 4 grid of uneven cells.
// The build gives the file a hashed name under /assets/; this import yields that path.
import atlasUrl from "../assets/cool-cat-atlas-v1.png";

export const COOL_CAT_ATLAS_URL: string = atlasUrl;
export const COOL_CAT_ATLAS_SIZE = 1254;

// Cell edges in atlas pixels; they fall in the empty gaps between the pictures.
export const COOL_CAT_ROW_EDGES = [0, 323, 628, 937, 1254] as const;
export const COOL_CAT_COLUMN_EDGES = [0, 320, 627, 941, 1254] as const;

export interface AtlasCell {
  x: number;
  y: number;
  width: number;
  height: number;
}

// Frame i lies in row i div 4 and column i mod 4.
export function coolCatCell(frame: number): AtlasCell {
  const row = Math.floor(frame / 4);
  const column = frame % 4;
  const x = COOL_CAT_COLUMN_EDGES[column]!;
  const y = COOL_CAT_ROW_EDGES[row]!;
  return { x, y, width: COOL_CAT_COLUMN_EDGES[column + 1]! - x, height: COOL_CAT_ROW_EDGES[row + 1]! - y };
}

// Renders each frame's SVG source and packs the pictures into one atlas image at their cells.

import { Resvg } from "@resvg/resvg-js";
import { PNG } from "pngjs";
import type { RgbaImage } from "./atlas-check";
import type { AtlasSpec } from "./atlases";

/** Renders an SVG document to straight RGBA pixels; no system fonts, so every machine draws alike. */
export function renderSvg(svg: string): RgbaImage {
  const png = PNG.sync.read(new Resvg(svg, { font: { loadSystemFonts: false } }).render().asPng());
  return { width: png.width, height: png.height, data: png.data };
}

export function renderAtlas(spec: AtlasSpec): RgbaImage {
  const atlas: RgbaImage = { width: spec.size, height: spec.size, data: new Uint8Array(spec.size * spec.size * 4) };
  for (const { cell, svg } of spec.frames) {
    const picture = renderSvg(svg());
    if (picture.width !== cell.width || picture.height !== cell.height) {
      throw new Error(`${spec.name}: the drawing for ${cell.x},${cell.y} is ${picture.width}×${picture.height}, not the cell's size`);
    }
    for (let y = 0; y < cell.height; y++) {
      const from = y * cell.width * 4;
      atlas.data.set(picture.data.subarray(from, from + cell.width * 4), ((cell.y + y) * spec.size + cell.x) * 4);
    }
  }
  return atlas;
}

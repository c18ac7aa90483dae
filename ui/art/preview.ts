// Contact sheets for looking at the drawings at the sizes the program shows them: every frame
// scaled into square boxes, on a light and on a dark backdrop.

import {
  accessoryShiftY,
  petAccessoryArt,
  petFramesPerPose,
  spriteViewSize,
} from "../figures/animal-atlas-cells";
import type { AtlasSpec } from "./atlases";

function innerOf(svg: string): { viewBox: string; inner: string } {
  const open = svg.indexOf(">") + 1;
  const viewBox = /viewBox="([^"]+)"/.exec(svg.slice(0, open))?.[1] ?? "0 0 1 1";
  return { viewBox, inner: svg.slice(open, svg.lastIndexOf("</svg>")) };
}

export function sheet(spec: AtlasSpec, box: number, perRow: number, backdrop: string): string {
  const gap = 6;
  const rows = Math.ceil(spec.frames.length / perRow);
  const width = perRow * (box + gap) + gap;
  const height = rows * (box + gap) + gap;
  const cells = spec.frames.map((frame, i) => {
    const x = gap + (i % perRow) * (box + gap);
    const y = gap + Math.floor(i / perRow) * (box + gap);
    const { viewBox, inner } = innerOf(frame.svg());
    return `<svg x="${x}" y="${y}" width="${box}" height="${box}" viewBox="${viewBox}">${inner}</svg>`;
  });
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">` +
    `<rect width="100%" height="100%" fill="${backdrop}"/>${cells.join("")}</svg>`
  );
}

/**
 * The house pet as the sprite shows it: each cell standing on the bottom of a 256 × 256 picture,
 * the collar (even columns) or the scarf (odd columns) on top in every row but sleep.
 */
function wornSheet(spec: AtlasSpec, box: number): string {
  const gap = 6;
  const sleepRow = 4;
  const { collar, scarf } = petAccessoryArt;
  const cells = spec.frames.map((frame, i) => {
    const row = Math.floor(i / petFramesPerPose);
    const column = i % petFramesPerPose;
    const { viewBox, inner } = innerOf(frame.svg());
    const { width, height } = frame.cell;
    const accessory =
      row === sleepRow
        ? ""
        : column % 2 === 0
          ? `<path d="${collar.band}" fill="none" stroke="${collar.bandColour}" stroke-width="${collar.bandWidth}"/>` +
            `<circle cx="${collar.tag.cx}" cy="${collar.tag.cy}" r="${collar.tag.r}" fill="${collar.tag.fill}"/>`
          : `<path d="${scarf.path}" fill="${scarf.fill}" stroke="${scarf.stroke}" stroke-width="${scarf.strokeWidth}" stroke-linejoin="round"/>`;
    return (
      `<svg x="${gap + column * (box + gap)}" y="${gap + row * (box + gap)}" width="${box}" height="${box}" viewBox="0 0 ${spriteViewSize} ${spriteViewSize}">` +
      `<svg x="${(spriteViewSize - width) / 2}" y="${spriteViewSize - height}" width="${width}" height="${height}" viewBox="${viewBox}">${inner}</svg>` +
      `<g transform="translate(0 ${accessoryShiftY})">${accessory}</g></svg>`
    );
  });
  const size = petFramesPerPose * (box + gap) + gap;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}">` +
    `<rect width="100%" height="100%" fill="#f3eee6"/>${cells.join("")}</svg>`
  );
}

/** Named sheets: large (195 px) and small (75 px) on light and dark. */
export function previewSheets(spec: AtlasSpec): [string, string][] {
  const perRow = spec.frames.length === 36 ? 6 : 4;
  return [
    ["195", sheet(spec, 195, perRow, "#f3eee6")],
    ["75", sheet(spec, 75, perRow, "#f3eee6")],
    ["75-dark", sheet(spec, 75, perRow, "#30343b")],
    ...(spec.kind ? [["worn", wornSheet(spec, 180)] as [string, string]] : []),
  ];
}

// Contact sheets for looking at the drawings at the sizes the program shows them: every frame
// scaled into square boxes, on a light and on a dark backdrop.

import type { AtlasSpec } from "./atlases";

function innerOf(svg: string): { viewBox: string; inner: string } {
  const open = svg.indexOf(">") + 1;
  const viewBox = /viewBox="([^"]+)"/.exec(svg.slice(0, open))?.[1] ?? "0 0 1 1";
  return { viewBox, inner: svg.slice(open, svg.lastIndexOf("</svg>")) };
}

function sheet(spec: AtlasSpec, box: number, perRow: number, backdrop: string): string {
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

/** Named sheets: large (195 px) and small (75 px) on light and dark. */
export function previewSheets(spec: AtlasSpec): [string, string][] {
  const perRow = spec.frames.length === 36 ? 6 : 4;
  return [
    ["195", sheet(spec, 195, perRow, "#f3eee6")],
    ["75", sheet(spec, 75, perRow, "#f3eee6")],
    ["75-dark", sheet(spec, 75, perRow, "#30343b")],
  ];
}

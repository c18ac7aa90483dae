// Renders every frame's SVG source, packs the three sprite atlases at their cell edges, checks
// each one and writes it to ui/assets/ as an optimised PNG.
//
//   npm run art                     all atlases
//   npm run art -- cool-cat-atlas-v1  one atlas
//   npm run art -- --preview DIR    also write contact sheets of every frame at the sizes shown

import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Resvg } from "@resvg/resvg-js";
import { PNG } from "pngjs";
import { clearPoints, placementProblems, type RgbaImage } from "./atlas-check";
import { atlases, cellMargin, type AtlasSpec } from "./atlases";
import { previewSheets } from "./preview";

const assetsDir = resolve(dirname(fileURLToPath(import.meta.url)), "../assets");

function renderSvg(svg: string): RgbaImage {
  const png = PNG.sync.read(new Resvg(svg, { font: { loadSystemFonts: false } }).render().asPng());
  return { width: png.width, height: png.height, data: png.data };
}

function pack(spec: AtlasSpec): RgbaImage {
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

function check(spec: AtlasSpec, atlas: RgbaImage): void {
  const problems = placementProblems(atlas, spec.frames.map((f) => f.cell), cellMargin);
  for (const { cell, points } of spec.mustCover ?? []) {
    const missed = clearPoints(atlas, cell, points);
    if (missed.length > 0) problems.push(`cell at ${cell.x},${cell.y} leaves ${missed.map((p) => p.join(",")).join(" ")} uncovered`);
  }
  if (problems.length > 0) throw new Error(`${spec.name}:\n  ${problems.join("\n  ")}`);
}

function write(spec: AtlasSpec, atlas: RgbaImage): string {
  const png = new PNG({ width: atlas.width, height: atlas.height, colorType: 6 });
  png.data = Buffer.from(atlas.data);
  const file = join(assetsDir, `${spec.name}.png`);
  mkdirSync(assetsDir, { recursive: true });
  writeFileSync(file, PNG.sync.write(png, { colorType: 6, deflateLevel: 9 }));
  // Lossless recompression (installed by scripts/install-deps.sh).
  execFileSync("optipng", ["-quiet", "-o2", "-strip", "all", file]);
  return file;
}

function writePreviews(spec: AtlasSpec, dir: string): void {
  mkdirSync(dir, { recursive: true });
  for (const [name, svg] of previewSheets(spec)) {
    const out = join(dir, `${spec.name}-${name}.png`);
    writeFileSync(out, new Resvg(svg, { font: { loadSystemFonts: false } }).render().asPng());
    console.log(`preview ${out}`);
  }
}

function main(argv: string[]): void {
  const previewAt = argv.indexOf("--preview");
  const previewDir = previewAt >= 0 ? argv[previewAt + 1] : undefined;
  const names = argv.filter((_, i) => previewAt < 0 || (i !== previewAt && i !== previewAt + 1));
  const chosen = names.length > 0 ? atlases.filter((a) => names.includes(a.name)) : atlases;
  if (chosen.length === 0) throw new Error(`no atlas named ${names.join(", ")}; known: ${atlases.map((a) => a.name).join(", ")}`);
  for (const spec of chosen) {
    const atlas = pack(spec);
    if (previewDir) writePreviews(spec, previewDir);
    check(spec, atlas);
    console.log(`wrote ${write(spec, atlas)}`);
  }
}

main(process.argv.slice(2));

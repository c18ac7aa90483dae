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
import { atlasProblems, type RgbaImage } from "./atlas-check";
import { atlases, type AtlasSpec } from "./atlases";
import { previewSheets } from "./preview";
import { renderAtlas } from "./render-atlas";

const assetsDir = resolve(dirname(fileURLToPath(import.meta.url)), "../assets");

function check(spec: AtlasSpec, atlas: RgbaImage): void {
  const problems = atlasProblems(spec, atlas);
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
    const atlas = renderAtlas(spec);
    if (previewDir) writePreviews(spec, previewDir);
    check(spec, atlas);
    console.log(`wrote ${write(spec, atlas)}`);
  }
}

main(process.argv.slice(2));

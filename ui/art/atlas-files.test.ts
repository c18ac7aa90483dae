// @vitest-environment node
// Checks the committed sprite atlases: their format, where their pictures lie, that the house
// pets' necks are drawn where the collar and scarf go, and that each file still matches its sources.

import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import { animalCell } from "../figures/animal-atlas-cells";
import { coolCatCell } from "../figures/cool-cat-cells";
import { alphaAt, clearPoints, hasAlpha, placementProblems, pngFormat, type RgbaImage } from "./atlas-check";
import { atlases, cellMargin } from "./atlases";
import { renderAtlas } from "./render-atlas";

const assetsDir = join(dirname(fileURLToPath(import.meta.url)), "../assets");

function readAtlas(name: string): { bytes: Buffer; image: RgbaImage } {
  const bytes = readFileSync(join(assetsDir, `${name}.png`));
  const png = PNG.sync.read(bytes);
  return { bytes, image: { width: png.width, height: png.height, data: png.data } };
}

describe.each(atlases.map((spec) => [spec.name, spec] as const))("%s", (name, spec) => {
  const { bytes, image } = readAtlas(name);

  it("is a 1254 × 1254 PNG with an alpha channel and a transparent background", () => {
    const format = pngFormat(bytes);
    expect([format.width, format.height]).toEqual([1254, 1254]);
    expect(hasAlpha(format)).toBe(true);
    expect([alphaAt(image, 0, 0), alphaAt(image, 1253, 1253), alphaAt(image, 627, 0)]).toEqual([0, 0, 0]);
  });

  it("keeps every picture inside its own cell with a transparent margin", () => {
    expect(placementProblems(image, spec.frames.map((f) => f.cell), cellMargin)).toEqual([]);
  });

  const mustCover = spec.mustCover;
  if (mustCover) {
    it("draws the neck under the collar in every pose that wears one", () => {
      expect(mustCover.length).toBe(30);
      const bare = mustCover.filter(({ cell, points }) => clearPoints(image, cell, points).length > 0);
      expect(bare.map(({ cell }) => `${cell.x},${cell.y}`)).toEqual([]);
    });
  }

  it("matches what its sources render (run `npm run art` after changing a drawing)", () => {
    const fresh = renderAtlas(spec);
    let differing = 0;
    for (let i = 0; i < fresh.data.length; i++) {
      if (Math.abs((fresh.data[i] ?? 0) - (image.data[i] ?? 0)) > 2) differing++;
    }
    expect(differing).toBe(0);
  }, 30_000);
});

describe("placementProblems", () => {
  const cell = { x: 10, y: 10, width: 20, height: 20 };
  function imageWith(points: [number, number][]): RgbaImage {
    const image = { width: 40, height: 40, data: new Uint8Array(40 * 40 * 4) };
    for (const [x, y] of points) image.data[(y * 40 + x) * 4 + 3] = 255;
    return image;
  }

  it.each([
    ["a picture well inside its cell", [[20, 20]], 0],
    ["a pixel in the cell's margin", [[20, 20], [11, 20]], 1],
    ["a pixel outside every cell", [[20, 20], [35, 35]], 1],
    ["an empty cell", [], 1],
  ] as [string, [number, number][], number][])("finds %s", (_, points, problems) => {
    expect(placementProblems(imageWith(points), [cell], 3)).toHaveLength(problems);
  });
});

describe("clearPoints", () => {
  it("names the points of a cell that the drawing leaves see-through", () => {
    const image = { width: 8, height: 8, data: new Uint8Array(8 * 8 * 4) };
    image.data[(5 * 8 + 6) * 4 + 3] = 255; // opaque at 6,5
    image.data[(5 * 8 + 7) * 4 + 3] = 120; // half see-through at 7,5
    const cell = { x: 4, y: 4, width: 4, height: 4 };
    expect(clearPoints(image, cell, [[2, 1], [3, 1], [1, 1]])).toEqual([[7, 5], [5, 5]]);
  });
});

describe("cell tables", () => {
  it.each([
    ["cool cat frame 0", coolCatCell(0), { x: 0, y: 0, width: 320, height: 323 }],
    ["cool cat frame 1", coolCatCell(1), { x: 320, y: 0, width: 307, height: 323 }],
    ["cool cat frame 7", coolCatCell(7), { x: 941, y: 323, width: 313, height: 305 }],
    ["cool cat frame 13", coolCatCell(13), { x: 320, y: 937, width: 307, height: 317 }],
    ["cat happy frame 1", animalCell("cat", 5, 1), { x: 209, y: 1017, width: 218, height: 237 }],
    ["cat happy frame 2", animalCell("cat", 5, 2), { x: 427, y: 1017, width: 200, height: 237 }],
    ["cat sleep frame 0", animalCell("cat", 4, 0), { x: 0, y: 836, width: 209, height: 181 }],
    ["dog sleep frame 0", animalCell("dog", 4, 0), { x: 0, y: 836, width: 209, height: 180 }],
    ["dog happy frame 1", animalCell("dog", 5, 1), { x: 209, y: 1016, width: 209, height: 238 }],
  ])("%s", (_, cell, expected) => {
    expect(cell).toEqual(expected);
  });

  it("refuses a cell outside the grid", () => {
    expect(() => coolCatCell(16)).toThrow(RangeError);
    expect(() => animalCell("dog", 6, 0)).toThrow(RangeError);
  });
});

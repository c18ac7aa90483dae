import { Resvg } from "@resvg/resvg-js";
import { writeFileSync } from "node:fs";
import { coolCatFrameSvg } from "/work/wt/art/ui/art/cool-cat";
const frames = process.argv.slice(2).map(Number);
const parts = frames.map((f, i) => {
  const svg = coolCatFrameSvg(f);
  const open = svg.indexOf(">") + 1;
  const vb = /viewBox="([^"]+)"/.exec(svg)![1];
  return `<svg x="${i * 420}" y="0" width="420" height="420" viewBox="${vb}">${svg.slice(open, svg.lastIndexOf("</svg>"))}</svg>`;
});
const doc = `<svg xmlns="http://www.w3.org/2000/svg" width="${frames.length * 420}" height="420"><rect width="100%" height="100%" fill="#f3eee6"/>${parts.join("")}</svg>`;
writeFileSync("/tmp/zoom.png", new Resvg(doc).render().asPng());

// The shared pet's two characters, a cream-and-orange striped kitten and a caramel puppy with
// brown ears, in six looping poses of six frames. Both are drawn from one set of parts with the
// origin at the bottom centre of the cell: the sprite stands each cell on the bottom edge of its
// picture and centres it, and draws the collar or scarf at a fixed place there, so the neck sits
// at the same height above the bottom (about 56 px) in every pose but sleep.

import { animalCell, petFramesPerPose, petPoseTables, type AnimalAtlasKind, type PetPose } from "../figures/animal-atlas-cells";
import { ellipse, group, heartPath, limb, line, linearGradient, radialGradient, shape, sparklePath, svgDocument } from "./svg";

interface Palette {
  fur: string;
  furFlat: string;
  light: string;
  line: string;
  accent: string;
  earInside: string;
  nose: string;
  cheek: string;
}

const palettes: Record<AnimalAtlasKind, Palette> = {
  cat: {
    fur: "url(#fur)",
    furFlat: "#fbe6c4",
    light: "#fff8ec",
    line: "#6e4a32",
    accent: "#ee9440",
    earInside: "#f6b0a8",
    nose: "#f08f98",
    cheek: "#f7a08f",
  },
  dog: {
    fur: "url(#fur)",
    furFlat: "#d9a062",
    light: "#f8e6cb",
    line: "#5b3a22",
    accent: "#8a5530",
    earInside: "#a86c40",
    nose: "#3b2a22",
    cheek: "#f08f7a",
  },
};

const W = 4.5; // outline width: about 2 px at the 230 px the sprite is shown

function defsFor(kind: AnimalAtlasKind): string {
  const fur =
    kind === "cat"
      ? [[0, "#fff3dc"], [0.65, "#fbe4bf"], [1, "#efcb98"]]
      : [[0, "#ebbb80"], [0.65, "#d79d5f"], [1, "#bf8247"]];
  return (
    radialGradient("fur", 0.42, 0.32, 0.78, fur as [number, string][]) +
    radialGradient("ball", 0.35, 0.3, 0.75, [
      [0, "#ff9a8c"],
      [0.5, "#e8423f"],
      [1, "#b5262d"],
    ]) +
    linearGradient("bowl", [
      [0, "#7fce7a"],
      [1, "#3f9a4c"],
    ])
  );
}

type Eyes = "open" | "blink" | "happy" | "shut" | "wide";
type Mouth = "smile" | "open" | "chew" | "lick" | "sleep" | "grin";

interface HeadPose {
  x: number;
  y: number;
  tilt: number;
  eyes: Eyes;
  mouth: Mouth;
  /** Ear swing in degrees (cat ears twitch, dog ears flop). */
  ears?: number;
}

function catEar(side: 1 | -1, swing: number, p: Palette): string {
  return group(
    `scale(${side} 1) rotate(${-swing} -32 -40)`,
    shape("M-54 -14L-46 -76L-10 -44Z", p.fur, p.line, W),
    shape("M-45 -26L-41 -62L-20 -44Z", p.earInside, "none", 0),
    line("M-48 -68L-44 -56", p.accent, 4),
  );
}

function dogEar(side: 1 | -1, swing: number, p: Palette): string {
  return group(
    `scale(${side} 1) rotate(${swing} -40 -34)`,
    shape("M-30 -42C-64 -52 -78 -8 -66 24C-60 38 -44 34 -42 18C-40 2 -38 -20 -30 -42Z", p.accent, p.line, W),
    line("M-58 -20Q-62 2 -56 18", "#a96b3f", 5, `opacity="0.7"`),
  );
}

function eyes(kind: Eyes, p: Palette): string {
  const out: string[] = [];
  for (const x of [-21, 21]) {
    switch (kind) {
      case "open":
        out.push(ellipse(x, 0, 8, 9.5, "#2e221d"), ellipse(x - 2.5, -3.5, 3.2, 3.2, "#ffffff"), ellipse(x + 3, 3.5, 1.5, 1.5, "#ffffff"));
        break;
      case "wide":
        out.push(ellipse(x, -1, 9, 11, "#2e221d"), ellipse(x - 3, -5, 3.8, 3.8, "#ffffff"), ellipse(x + 3, 3, 2, 2, "#ffffff"));
        break;
      case "blink":
        out.push(line(`M${x - 8} 2L${x + 8} 2`, p.line, 4));
        break;
      case "happy":
        out.push(line(`M${x - 9} 4Q${x} -8 ${x + 9} 4`, p.line, 4.5));
        break;
      case "shut":
        out.push(line(`M${x - 9} 0Q${x} 8 ${x + 9} 0`, p.line, 4.5));
        break;
    }
  }
  return out.join("");
}

function mouthShape(kind: Mouth, p: Palette, dog: boolean): string {
  const y = dog ? 20 : 16;
  switch (kind) {
    case "smile":
      return line(`M-9 ${y}Q-4.5 ${y + 6} 0 ${y}Q4.5 ${y + 6} 9 ${y}`, p.line, 3.5);
    case "chew":
      return line(`M-6 ${y + 1}Q0 ${y + 5} 6 ${y + 1}`, p.line, 3.5);
    case "sleep":
      return line(`M-4 ${y + 2}Q0 ${y} 4 ${y + 2}`, p.line, 3);
    case "open":
      return shape(`M-8 ${y}Q0 ${y - 2} 8 ${y}Q8 ${y + 12} 0 ${y + 12}Q-8 ${y + 12} -8 ${y}Z`, "#8f3b3f", p.line, 3) + ellipse(0, y + 8, 4.5, 2.5, "#f38c97");
    case "grin":
      return shape(`M-12 ${y - 1}Q0 ${y + 3} 12 ${y - 1}Q10 ${y + 14} 0 ${y + 14}Q-10 ${y + 14} -12 ${y - 1}Z`, "#8f3b3f", p.line, 3) + ellipse(0, y + 9, 6, 3, "#f38c97");
    case "lick":
      return line(`M-7 ${y}Q-3.5 ${y + 5} 0 ${y}Q3.5 ${y + 5} 7 ${y}`, p.line, 3.5) + shape(`M-5 ${y + 2}Q-5 ${y + 12} 0 ${y + 12}Q5 ${y + 12} 5 ${y + 2}Z`, "#f38c97", p.line, 2.5);
  }
}

function head(kind: AnimalAtlasKind, o: HeadPose): string {
  const p = palettes[kind];
  const dog = kind === "dog";
  const skull = dog
    ? "M-52 -6C-54 -36 -28 -50 0 -50C28 -50 54 -36 52 -6C51 22 30 44 0 44C-30 44 -51 22 -52 -6Z"
    : "M-56 -2C-58 -34 -30 -48 0 -48C30 -48 58 -34 56 -2C56 12 50 22 44 30L52 36L34 38C24 42 12 44 0 44C-12 44 -24 42 -34 38L-52 36L-44 30C-50 22 -56 12 -56 -2Z";
  const parts: string[] = [];
  if (!dog) parts.push(catEar(-1, o.ears ?? 0, p), catEar(1, o.ears ?? 0, p));
  parts.push(shape(skull, p.fur, p.line, W));
  if (dog) {
    parts.push(
      ellipse(0, 18, 27, 19, p.light),
      ellipse(-2, -38, 10, 6, "#efc38c", `opacity="0.8"`),
    );
  } else {
    parts.push(
      ellipse(0, 20, 24, 16, p.light),
      // orange tabby stripes: three on the forehead, two on each cheek
      shape("M-3 -48L3 -48L1.5 -30L-1.5 -30Z", p.accent, "none", 0),
      shape("M-17 -46L-11 -47L-12 -33L-15 -33Z", p.accent, "none", 0),
      shape("M17 -46L11 -47L12 -33L15 -33Z", p.accent, "none", 0),
      line("M-56 4L-44 6M-54 14L-44 14M56 4L44 6M54 14L44 14", p.accent, 4),
    );
  }
  parts.push(
    ellipse(-34, 14, 9, 5.5, p.cheek, `opacity="0.5"`),
    ellipse(34, 14, 9, 5.5, p.cheek, `opacity="0.5"`),
    eyes(o.eyes, p),
  );
  parts.push(
    dog
      ? shape("M-8 8Q0 4 8 8Q8 15 0 16Q-8 15 -8 8Z", p.nose, p.nose, 2) + ellipse(-2.5, 9, 2.5, 1.5, "#ffffff", `opacity="0.6"`)
      : shape("M-5 10L5 10L0 15Z", p.nose, p.nose, 3),
    mouthShape(o.mouth, p, dog),
  );
  if (!dog) parts.push(line("M-40 16L-60 12M-40 22L-60 24M40 16L60 12M40 22L60 24", "#b48a6c", 2));
  if (dog) parts.push(dogEar(-1, o.ears ?? 0, p), dogEar(1, o.ears ?? 0, p));
  return group(`translate(${o.x} ${o.y}) rotate(${o.tilt})`, ...parts);
}

function tail(kind: AnimalAtlasKind, swing: number): string {
  const p = palettes[kind];
  if (kind === "cat") {
    const d = "M28 -22C58 -18 70 -44 62 -72C58 -84 62 -94 72 -94";
    // A long tail swings less, so that its tip keeps clear of the cell's edge.
    return group(
      `rotate(${Math.max(-7, Math.min(7, swing))} 28 -22)`,
      line(d, p.line, 14 + 2 * W),
      line(d, p.furFlat, 14),
      line(d, p.accent, 14, `stroke-dasharray="6 12" stroke-dashoffset="-16"`),
    );
  }
  const d = "M30 -30Q50 -38 58 -58";
  return group(`rotate(${swing} 30 -30)`, line(d, p.line, 13 + 2 * W), line(d, p.furFlat, 13), line("M55 -50Q57 -54 58 -58", p.light, 9));
}

/** The sitting body: haunches, trunk and belly; front legs are drawn separately. */
function body(kind: AnimalAtlasKind, breathe: number): string {
  const p = palettes[kind];
  const b = breathe;
  const parts = [
    ellipse(-36, -28, 18, 17, p.fur, `stroke="${p.line}" stroke-width="${W}"`),
    ellipse(36, -28, 18, 17, p.fur, `stroke="${p.line}" stroke-width="${W}"`),
    shape(`M-28 ${-66 - b}C-46 -52 -48 -26 -42 -16Q-30 -10 0 -10Q30 -10 42 -16C48 -26 46 -52 28 ${-66 - b}Z`, p.fur, p.line, W),
    ellipse(0, -34 - b / 2, 17, 20 + b / 2, p.light),
    ellipse(-40, -18, 14, 6.5, p.fur, `stroke="${p.line}" stroke-width="${W}"`),
    ellipse(40, -18, 14, 6.5, p.fur, `stroke="${p.line}" stroke-width="${W}"`),
  ];
  if (kind === "cat") parts.push(line("M-48 -34Q-40 -30 -34 -36M-46 -24Q-38 -20 -32 -26M48 -34Q40 -30 34 -36M46 -24Q38 -20 32 -26", p.accent, 4));
  return parts.join("");
}

/** A front leg from the chest to the paw at (x, y). */
function frontLeg(kind: AnimalAtlasKind, from: [number, number], to: [number, number]): string {
  const p = palettes[kind];
  const d = `M${from[0]} ${from[1]}L${to[0]} ${to[1]}`;
  return (
    limb(d, p.furFlat, 15, p.line, W) +
    ellipse(to[0], to[1], 10, 8, p.light, `stroke="${p.line}" stroke-width="${W}"`) +
    line(`M${to[0] - 3} ${to[1] + 2}L${to[0] - 3} ${to[1] + 6}M${to[0] + 3} ${to[1] + 2}L${to[0] + 3} ${to[1] + 6}`, p.line, 2)
  );
}

function shadow(rx: number): string {
  return ellipse(0, -15, rx, 5, "#3d2a1e", `opacity="0.15"`);
}

function bowl(): string {
  const kibble = ["#b26b34", "#c98446", "#9c5a2b"];
  const bits = [-14, -4, 7, 16].map((x, i) =>
    ellipse(x, -30 - (i % 2) * 2, 5, 3.5, kibble[i % 3] ?? "#b26b34", `stroke="#6b3d1c" stroke-width="1.5"`),
  );
  return (
    bits.join("") +
    shape("M-34 -30H34Q32 -12 22 -10H-22Q-32 -12 -34 -30Z", "url(#bowl)", "#245a2e", W) +
    line("M-31 -29H31", "#b8e8b0", 3, `opacity="0.9"`) +
    line("M-20 -17H20", "#2f7a3a", 2.5, `opacity="0.6"`)
  );
}

function ball(x: number, y: number, spin: number): string {
  return group(
    `translate(${x} ${y}) rotate(${spin})`,
    ellipse(0, 0, 12, 12, "url(#ball)", `stroke="#7e1c22" stroke-width="${W}"`),
    line("M-11 -3Q0 4 11 -3", "#ffe2d6", 2.5, `opacity="0.85"`),
    ellipse(-4, -5, 3, 2, "#ffffff", `opacity="0.8"`),
  );
}

function sparkle(x: number, y: number, size: number, colour = "#f6c64f"): string {
  return group(`translate(${x} ${y})`, shape(sparklePath(size), colour, "#a8791c", 2));
}

function smallHeart(x: number, y: number, size: number): string {
  return group(`translate(${x} ${y})`, shape(heartPath(size), "#f06a78", "#9b2f3d", 2.5));
}

// ---- poses -----------------------------------------------------------------------------------

const headHome = -104;

function wave(frame: number): number {
  return Math.sin((frame / petFramesPerPose) * Math.PI * 2);
}
function waveCos(frame: number): number {
  return Math.cos((frame / petFramesPerPose) * Math.PI * 2);
}

function idle(kind: AnimalAtlasKind, f: number): string {
  const s = wave(f);
  return [
    shadow(58),
    tail(kind, 8 * s),
    body(kind, 1.5 * s),
    frontLeg(kind, [-13, -50], [-14, -20]),
    frontLeg(kind, [13, -50], [14, -20]),
    head(kind, { x: 0, y: headHome - 1.5 * s, tilt: 3 * s, eyes: f === 3 ? "blink" : "open", mouth: "smile", ears: kind === "dog" ? 4 * s : f === 4 ? 10 : 0 }),
  ].join("");
}

function feed(kind: AnimalAtlasKind, f: number): string {
  const s = wave(f);
  const dip = 3 + 3 * s;
  return [
    shadow(60),
    tail(kind, 12 * waveCos(f)),
    body(kind, 0),
    frontLeg(kind, [-13, -50], [-14, -20]),
    frontLeg(kind, [13, -50], [14, -20]),
    head(kind, { x: 0, y: headHome + dip, tilt: 2 * s, eyes: "happy", mouth: f % 2 === 0 ? "chew" : "smile", ears: kind === "dog" ? -6 * s : 0 }),
    bowl(),
    f % 3 === 1 ? ellipse(30, -56 - 4 * s, 3.5, 2.5, "#b26b34", `stroke="#6b3d1c" stroke-width="1.5"`) : "",
  ].join("");
}

function play(kind: AnimalAtlasKind, f: number): string {
  // The ball bounces from one front paw to the other; the paw on its side lifts to bat it.
  const c = waveCos(f);
  const s = wave(f);
  const bx = 40 * c;
  const by = -26 - 26 * Math.abs(s);
  const leftUp = c < -0.2;
  const rightUp = c > 0.2;
  return [
    shadow(60),
    tail(kind, 14 * s),
    body(kind, 0),
    frontLeg(kind, [-13, -50], leftUp ? [-30, -40] : [-14, -20]),
    frontLeg(kind, [13, -50], rightUp ? [30, -40] : [14, -20]),
    head(kind, { x: 2 * c, y: headHome, tilt: 6 * c, eyes: "wide", mouth: "open", ears: kind === "dog" ? 8 * c : 0 }),
    ellipse(bx, -15, 10 - 3 * Math.abs(s), 3, "#3d2a1e", `opacity="0.12"`),
    ball(bx, by, f * 60),
  ].join("");
}

function clean(kind: AnimalAtlasKind, f: number): string {
  // One front paw comes up to the mouth and is licked in short strokes.
  const s = wave(f);
  const pawY = -76 - 4 * s;
  return [
    shadow(58),
    tail(kind, 6 * s),
    body(kind, 0),
    frontLeg(kind, [13, -50], [14, -20]),
    head(kind, { x: 0, y: headHome, tilt: -8, eyes: "shut", mouth: f % 3 === 2 ? "smile" : "lick", ears: kind === "dog" ? 3 * s : 0 }),
    frontLeg(kind, [-12, -48], [-10, pawY]),
    f % 2 === 0 ? sparkle(-40, -150, 5, "#bfe3f5") : sparkle(-50, -132, 4, "#bfe3f5"),
  ].join("");
}

function sleep(kind: AnimalAtlasKind, f: number): string {
  // Curled up on the ground, head on the front paws, tail round the front; slow breathing.
  const p = palettes[kind];
  const s = wave(f);
  const rise = f / petFramesPerPose;
  const zs = [0, 0.5].map((k) => {
    const t = (rise + k) % 1;
    const size = 9 + 7 * t;
    const x = 30 + 26 * t;
    const y = -96 - 50 * t;
    const d = `M${x} ${y - size}H${x + size}L${x} ${y}H${x + size}`;
    return line(d, "#6d7ea6", 3 + 0.25 * size, `opacity="${(1 - t * 0.6).toFixed(2)}"`);
  });
  const dog = kind === "dog";
  const curledTail =
    kind === "cat"
      ? line("M58 -30C62 -18 20 -24 -20 -26", p.line, 14 + 2 * W) + line("M58 -30C62 -18 20 -24 -20 -26", p.furFlat, 14) + line("M58 -30C62 -18 20 -24 -20 -26", p.accent, 14, `stroke-dasharray="6 12"`)
      : line("M58 -30C64 -20 40 -24 20 -26", p.line, 13 + 2 * W) + line("M58 -30C64 -20 40 -24 20 -26", p.furFlat, 13);
  return [
    ellipse(0, -15, 76, 5, "#3d2a1e", `opacity="0.15"`),
    group(
      `translate(8 -12) scale(1 ${1 + 0.035 * s}) translate(-8 12)`,
      shape("M-52 -16C-60 -52 -20 -74 20 -70C56 -66 78 -44 70 -22Q64 -10 40 -10H-40Q-50 -10 -52 -16Z", p.fur, p.line, W),
      kind === "cat" ? line("M6 -68Q10 -58 4 -50M26 -66Q28 -56 22 -48M46 -58Q44 -48 38 -42", p.accent, 5) : ellipse(24, -52, 18, 10, "#efc38c", `opacity="0.6"`),
    ),
    curledTail,
    ellipse(-30, -20, 12, 7, p.light, `stroke="${p.line}" stroke-width="${W}"`),
    ellipse(-6, -19, 12, 7, p.light, `stroke="${p.line}" stroke-width="${W}"`),
    group(
      `translate(-34 ${-48 + 1.2 * s}) scale(0.82) rotate(-10)`,
      head(kind, { x: 0, y: 0, tilt: 0, eyes: "shut", mouth: "sleep", ears: dog ? 10 : 14 }),
    ),
    ...zs,
  ].join("");
}

function happy(kind: AnimalAtlasKind, f: number): string {
  // A little hop with both front paws up beside the head, waving in turn.
  const s = wave(f);
  const hop = -3 * Math.max(0, s);
  const l = 9 * s;
  // The puppy's paws go higher, above its hanging ears.
  const [reach, lift] = kind === "dog" ? [72, 140] : [66, 112];
  return [
    shadow(56 - 3 * Math.max(0, s)),
    group(
      `translate(0 ${hop})`,
      tail(kind, 14 * s),
      frontLeg(kind, [-22, -54], [-reach, -lift - l]),
      frontLeg(kind, [22, -54], [reach, -lift + l]),
      body(kind, 0),
      head(kind, { x: 0, y: headHome, tilt: 4 * s, eyes: "happy", mouth: "grin", ears: kind === "dog" ? -8 * s : 6 * s }),
    ),
    // A sparkle and a heart that pulse in turn rather than jump about.
    sparkle(-64, -178, 6 + 3 * Math.max(0, s)),
    smallHeart(68, -190 - 2 * Math.max(0, -s), 7 + 2 * Math.max(0, -s)),
  ].join("");
}

const poses: Record<PetPose, (kind: AnimalAtlasKind, frame: number) => string> = { idle, feed, play, clean, sleep, happy };

/** The SVG source of one frame, sized to its atlas cell, origin at the cell's bottom centre. */
export function petFrameSvg(kind: AnimalAtlasKind, row: number, frame: number): string {
  const entry = petPoseTables[row];
  if (!entry) throw new RangeError(`no pose in row ${row}`);
  const cell = animalCell(kind, row, frame);
  const draw = poses[entry.pose];
  return svgDocument(cell.width, cell.height, defsFor(kind), group(`translate(${cell.width / 2} ${cell.height})`, draw(kind, frame)));
}

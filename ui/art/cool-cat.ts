// The cool-cat character: a white cat with grey tabby marks in a black hoodie and grey trousers.
// Every frame is composed from the same head, body, limbs and props below, drawn in a 300 × 300
// box that the packer centres in the frame's atlas cell.

import { coolCatCell, coolCatFrameCount } from "../figures/cool-cat-cells";
import {
  ellipse,
  group,
  heartPath,
  limb,
  line,
  linearGradient,
  outlinedEllipse,
  radialGradient,
  shape,
  sparklePath,
  svgDocument,
} from "./svg";

export const coolCatBox = 300;

const c = {
  fur: "url(#fur)",
  furFlat: "#f7f3ee",
  furShade: "#ddd4ca",
  line: "#3a3340",
  stripe: "#a19a9d",
  earInside: "#f2b4b7",
  cheek: "#f59ea6",
  nose: "#e7838d",
  eye: "#2c2733",
  hood: "url(#hood)",
  hoodFlat: "#32353c",
  hoodLine: "#121317",
  hoodLight: "#4d515b",
  grey: "#8b9099",
  sleeve: "#8e939c",
  sleeveLight: "#b7bbc2",
  sleeveLine: "#2b2d33",
  trousers: "url(#trousers)",
  shoe: "#2a2b31",
  sole: "#c2c6cc",
  mouth: "#7a2e3a",
  tongue: "#f08a96",
  red: "url(#red)",
  redLine: "#8e2431",
};
const W = 5; // outline width in atlas pixels: about 1.2 px at the smallest size shown

const defs =
  radialGradient("fur", 0.4, 0.3, 0.8, [
    [0, "#ffffff"],
    [0.6, "#f6f2ec"],
    [1, "#e2d9cf"],
  ]) +
  linearGradient("hood", [
    [0, "#464a53"],
    [1, "#222429"],
  ]) +
  linearGradient("trousers", [
    [0, "#70757e"],
    [1, "#545861"],
  ]) +
  radialGradient("red", 0.38, 0.3, 0.8, [
    [0, "#ff8a8a"],
    [0.5, "#ec4c55"],
    [1, "#c7303d"],
  ]) +
  linearGradient("mug", [
    [0, "#ffffff"],
    [1, "#d9dee4"],
  ], 1, 0) +
  linearGradient("cap", [
    [0, "#a9b6d0"],
    [1, "#7584a3"],
  ]) +
  linearGradient("pillow", [
    [0, "#eef0fa"],
    [1, "#c3c8e2"],
  ]) +
  linearGradient("laptop", [
    [0, "#e3e7ec"],
    [1, "#b4bcc6"],
  ]) +
  linearGradient("sleeve-fade", [
    [0, "#9fb4cc", 0],
    [0.45, "#9fb4cc", 1],
    [1, "#9fb4cc", 1],
  ], -1, 1);

type Eyes = "open" | "cool" | "shut" | "happy" | "wink" | "wide" | "down" | "sad" | "squeeze";
type Mouth = "w" | "smirk" | "open" | "yawn" | "sad" | "grin" | "small" | "sleep" | "none";
type Ears = "up" | "flat" | "droop";

interface HeadOptions {
  x: number;
  y: number;
  tilt?: number;
  eyes: Eyes;
  mouth: Mouth;
  ears?: Ears;
  blush?: number;
  nightcap?: boolean;
  tear?: boolean;
}

function ear(side: 1 | -1, pose: Ears): string {
  const turn = pose === "flat" ? 28 : pose === "droop" ? 40 : 0;
  const drop = pose === "droop" ? 10 : 0;
  const outer = `M-60 -18Q-68 -70 -52 -94Q-26 -74 -12 -50Z`;
  const inner = `M-50 -36Q-55 -66 -47 -80Q-33 -66 -25 -50Z`;
  return group(
    `scale(${side} 1) translate(0 ${drop}) rotate(${-turn} -36 -40)`,
    shape(outer, c.fur, c.line, W),
    shape(inner, c.earInside, "none", 0),
  );
}

function eye(x: number, kind: Eyes, side: 1 | -1): string {
  const y = 8;
  switch (kind) {
    case "open":
      return ellipse(x, y, 10, 13, c.eye) + ellipse(x - 3, y - 5, 4, 4.5, "#ffffff") + ellipse(x + 3.5, y + 4, 2, 2, "#ffffff");
    case "down":
      return (
        shape(`M${x - 11} ${y + 2}Q${x} ${y - 4} ${x + 11} ${y + 2}Q${x + 11} ${y + 17} ${x} ${y + 17}Q${x - 11} ${y + 17} ${x - 11} ${y + 2}Z`, c.eye, "none", 0) +
        ellipse(x - 3, y + 8, 3, 3, "#ffffff") +
        line(`M${x - 12} ${y + 1}Q${x} ${y - 4} ${x + 12} ${y + 1}`, c.line, 3)
      );
    case "wide":
      return (
        ellipse(x, y, 12, 15, "#ffffff", `stroke="${c.line}" stroke-width="4"`) +
        ellipse(x, y + 1, 5, 6, c.eye) +
        ellipse(x - 1.5, y - 1.5, 1.6, 1.6, "#ffffff")
      );
    case "cool":
      // Half-lidded, calm: the lid is a firm straight line over the lower half of the eye.
      return (
        shape(`M${x - 11} ${y}L${x + 11} ${y}Q${x + 11} ${y + 14} ${x} ${y + 14}Q${x - 11} ${y + 14} ${x - 11} ${y}Z`, c.eye, "none", 0) +
        ellipse(x - 3, y + 5, 3, 3, "#ffffff") +
        line(`M${x - 13} ${y + 1}L${x + 13} ${y + 1}`, c.line, 4)
      );
    case "sad":
      return (
        ellipse(x, y + 3, 9, 11, c.eye) +
        ellipse(x - 3, y - 1, 3.5, 3.5, "#ffffff") +
        line(`M${x - 12 * side} ${y - 16}L${x + 10 * side} ${y - 10}`, c.line, 4)
      );
    case "shut":
      return line(`M${x - 12} ${y + 4}Q${x} ${y + 13} ${x + 12} ${y + 4}`, c.line, 5);
    case "happy":
      return line(`M${x - 12} ${y + 8}Q${x} ${y - 6} ${x + 12} ${y + 8}`, c.line, 5);
    case "squeeze":
      return line(`M${x - 11 * side} ${y - 4}L${x + 9 * side} ${y + 4}L${x - 11 * side} ${y + 11}`, c.line, 5);
    case "wink":
      return side === -1 ? eye(x, "open", side) : eye(x, "squeeze", side);
  }
}

function mouth(kind: Mouth): string {
  switch (kind) {
    case "w":
      return line("M-13 32Q-6.5 40 0 32Q6.5 40 13 32", c.line, 4);
    case "smirk":
      return line("M-9 35Q2 38 12 30", c.line, 4);
    case "small":
      return line("M-6 34Q0 38 6 34", c.line, 4);
    case "sleep":
      return line("M-6 35Q0 32 6 35", c.line, 4);
    case "sad":
      return line("M-10 39Q0 31 10 39", c.line, 4);
    case "open":
      return shape("M-9 33Q0 29 9 33Q10 50 0 50Q-10 50 -9 33Z", c.mouth, c.line, 4) + ellipse(0, 45, 5, 3, c.tongue);
    case "grin":
      return shape("M-15 31Q-7 36 0 31Q7 36 15 31Q13 48 0 48Q-13 48 -15 31Z", c.mouth, c.line, 4) + ellipse(0, 43, 7, 4, c.tongue);
    case "yawn":
      return shape("M-14 32Q0 24 14 32Q17 58 0 58Q-17 58 -14 32Z", c.mouth, c.line, 4) + ellipse(0, 51, 9, 5, c.tongue);
    case "none":
      return "";
  }
}

/** The head, centred on its own 0,0 and placed at x, y. */
function head(o: HeadOptions): string {
  const blush = o.blush ?? 0.55;
  const ears = o.ears ?? "up";
  const face =
    "M-74 6C-76 -40 -42 -62 0 -62C42 -62 76 -40 74 6C73 28 62 42 48 50L56 56L36 56C24 60 12 61 0 61C-12 61 -24 60 -36 56L-56 56L-48 50C-62 42 -73 28 -74 6Z";
  const parts = [
    ear(-1, ears),
    ear(1, ears),
    shape(face, c.fur, c.line, W),
    // soft shade along the lower face
    `<path d="M-62 34C-40 56 40 56 62 34C50 54 24 58 0 58C-24 58 -50 54 -62 34Z" fill="${c.furShade}" opacity="0.7"/>`,
    // grey tabby marks on the forehead
    shape("M-4 -60L4 -60L2 -38L-2 -38Z", c.stripe, "none", 0),
    shape("M-22 -58L-14 -59L-14 -42L-18 -42Z", c.stripe, "none", 0),
    shape("M22 -58L14 -59L14 -42L18 -42Z", c.stripe, "none", 0),
    ellipse(-47, 28, 12, 7.5, c.cheek, `opacity="${blush}"`),
    ellipse(47, 28, 12, 7.5, c.cheek, `opacity="${blush}"`),
    eye(-28, o.eyes, -1),
    eye(28, o.eyes, 1),
    line("M-62 22L-86 18M-62 29L-85 32M62 22L86 18M62 29L85 32", "#9a919a", 2.5),
    shape("M-6 22L6 22L0 28Z", c.nose, c.nose, 4),
    mouth(o.mouth),
    o.tear ? shape("M40 14Q46 24 40 28Q34 24 40 14Z", "#9fd3f2", "#5e9ac0", 2) : "",
    o.nightcap ? nightcap() : "",
  ];
  return group(`translate(${o.x} ${o.y}) rotate(${o.tilt ?? 0})`, ...parts);
}

function nightcap(): string {
  const cone = "M-64 -38C-58 -104 44 -116 86 -62C96 -48 100 -32 98 -16C88 -36 76 -46 62 -42Z";
  return (
    shape(cone, "url(#cap)", "#4b5468", W) +
    line("M-30 -80Q-10 -70 4 -92M30 -90Q40 -74 58 -78M74 -66Q80 -54 92 -50", "#dfe5f2", 5, `opacity="0.8"`) +
    line("M-64 -36Q0 -60 66 -38", "#4b5468", 20) +
    line("M-64 -36Q0 -60 66 -38", "#f4f5f9", 11) +
    outlinedEllipse(98, -12, 13, 13, "#f4f5f9", "#4b5468", 4)
  );
}

function paw(x: number, y: number, r = 12): string {
  return outlinedEllipse(x, y, r, r * 0.92, c.fur, c.line, W);
}

function fist(x: number, y: number): string {
  return paw(x, y, 13) + line(`M${x - 6} ${y - 4}L${x + 6} ${y - 4}M${x - 6} ${y + 2}L${x + 6} ${y + 2}`, c.line, 3);
}

/** An arm in a grey sleeve from the shoulder along d, with a paw (or a fist) at the end. */
function arm(d: string, end?: [number, number], endKind: "paw" | "fist" | "none" = "paw"): string {
  let out = limb(d, c.sleeve, 21, c.sleeveLine, W) + line(d, c.sleeveLight, 5, `opacity="0.6" transform="translate(-3 -3)"`);
  if (end && endKind !== "none") {
    out += endKind === "fist" ? fist(end[0], end[1]) : paw(end[0], end[1]);
  }
  return out;
}

interface Tail {
  /** From the hip to where the grey tip starts. */
  d: string;
  /** The grey tip, starting where d ends. */
  tip: string;
}

const tailRight: Tail = { d: "M190 230C236 236 252 200 238 170", tip: "M238 170C232 158 240 146 250 150" };
const tailLeft: Tail = { d: "M110 230C64 238 48 204 60 176", tip: "M60 176C66 162 58 150 48 154" };
const tailSeatedRight: Tail = { d: "M196 258C236 264 254 252 256 232", tip: "M256 232C258 218 246 210 240 214" };
const tailSeatedLeft: Tail = { d: "M108 262C70 270 52 258 52 240", tip: "M52 240C52 228 62 222 70 226" };
const tailPuffed: Tail = { d: "M190 230C226 230 246 212 250 186", tip: "M250 186C253 168 246 156 252 140" };

function tail(t: Tail, thick = 16): string {
  return (
    line(t.d, c.line, thick + 2 * W) +
    line(t.tip, c.line, thick + 2 * W) +
    line(t.d, c.furFlat, thick) +
    line(t.tip, c.stripe, thick)
  );
}

function shadow(cx: number, cy: number, rx: number): string {
  return ellipse(cx, cy, rx, 7, "#1d1a22", `opacity="0.16"`);
}

function standingLegs(): string {
  return (
    limb("M133 228L131 266", c.trousers, 27, c.hoodLine, W) +
    limb("M167 228L169 266", c.trousers, 27, c.hoodLine, W) +
    shoe(127, 278, -1) +
    shoe(173, 278, 1)
  );
}

function shoe(x: number, y: number, side: 1 | -1): string {
  return (
    shape(`M${x - 20} ${y + 6}Q${x - 20} ${y - 12} ${x} ${y - 12}Q${x + 20} ${y - 12} ${x + 20} ${y + 6}Z`, c.shoe, c.hoodLine, W) +
    line(`M${x - 17} ${y + 4}L${x + 17} ${y + 4}`, c.sole, 4) +
    line(`M${x - 6 * side} ${y - 6}L${x + 4 * side} ${y - 6}`, "#5a5c64", 3)
  );
}

/** The hoodie's trunk between the shoulders (y top) and the hem (y bottom). */
function torso(top: number, bottom: number, pocket = true): string {
  const t = top;
  const b = bottom;
  const body = `M110 ${t + 6}Q150 ${t - 6} 190 ${t + 6}Q204 ${t + 40} 199 ${b}Q150 ${b + 10} 101 ${b}Q96 ${t + 40} 110 ${t + 6}Z`;
  return (
    shape(body, c.hood, c.hoodLine, W) +
    // soft shade on the right flank
    `<path d="M182 ${t + 14}Q198 ${t + 40} 194 ${b - 3}Q184 ${b + 2} 176 ${b + 2}Q186 ${t + 44} 182 ${t + 14}Z" fill="#000" opacity="0.22"/>` +
    // soft light along the left flank
    line(`M113 ${t + 16}Q103 ${t + 42} 106 ${b - 10}`, "#6a6f7a", 4, `opacity="0.8"`) +
    // grey hem band
    line(`M103 ${b - 6}Q150 ${b + 4} 197 ${b - 6}`, c.grey, 6) +
    (pocket ? shape(`M122 ${b - 30}L178 ${b - 30}L186 ${b - 8}Q150 ${b - 2} 114 ${b - 8}Z`, "#2a2d33", c.hoodLine, 4) : "") +
    // hood collar lying round the neck
    shape(`M112 ${t + 8}Q150 ${t + 30} 188 ${t + 8}Q170 ${t - 4} 150 ${t - 4}Q130 ${t - 4} 112 ${t + 8}Z`, "#3c3f47", c.hoodLine, 4) +
    // grey drawstrings
    line(`M139 ${t + 16}L137 ${t + 42}M161 ${t + 16}L163 ${t + 42}`, c.grey, 4) +
    ellipse(137, t + 44, 3.5, 4.5, c.sole) +
    ellipse(163, t + 44, 3.5, 4.5, c.sole)
  );
}

function pocketFront(bottom: number): string {
  return shape(`M122 ${bottom - 30}L178 ${bottom - 30}L186 ${bottom - 8}Q150 ${bottom - 2} 114 ${bottom - 8}Z`, "#2a2d33", c.hoodLine, 4);
}

function sittingLegs(): string {
  return (
    limb("M128 252Q120 266 116 272", c.trousers, 30, c.hoodLine, W) +
    limb("M172 252Q180 266 184 272", c.trousers, 30, c.hoodLine, W) +
    shoe(110, 280, -1) +
    shoe(190, 280, 1)
  );
}

function heart(x: number, y: number, size: number, tilt = 0): string {
  return group(
    `translate(${x} ${y}) rotate(${tilt})`,
    shape(heartPath(size), c.red, c.redLine, W),
    ellipse(-size * 0.45, -size * 0.3, size * 0.18, size * 0.12, "#ffffff", `opacity="0.75" transform="rotate(-35 ${-size * 0.45} ${-size * 0.3})"`),
  );
}

function sparkle(x: number, y: number, size: number, colour = "#f2c14e"): string {
  return group(`translate(${x} ${y})`, shape(sparklePath(size), colour, "#9a7420", 2.5));
}

function zMark(x: number, y: number, size: number): string {
  const s = size;
  const d = `M${x} ${y - s}H${x + s}L${x} ${y}H${x + s}`;
  return line(d, "#4b5468", s * 0.3 + 4) + line(d, "#a9b4cc", s * 0.3);
}

function pillow(x: number, y: number, w: number, h: number, tilt = 0): string {
  const a = w / 2;
  const b = h / 2;
  // Pinched corners and bulging sides, the way a stuffed pillow sits.
  const puffy = `M${-a} ${-b}Q0 ${-b - 10} ${a} ${-b}Q${a + 10} 0 ${a} ${b}Q0 ${b + 10} ${-a} ${b}Q${-a - 10} 0 ${-a} ${-b}Z`;
  return group(
    `translate(${x} ${y}) rotate(${tilt})`,
    shape(puffy, "url(#pillow)", "#5f6683", W),
    line(`M${-a + 12} ${-b + 6}Q0 ${-b} ${a - 12} ${-b + 6}`, "#ffffff", 4, `opacity="0.8"`),
    line(`M-6 -3Q0 3 6 -3`, "#7d84a3", 3, `opacity="0.8"`),
  );
}

const standTop = 164;
const standHem = 238;
const sitTop = 186;
const sitHem = 262;

// ---- the frames, in atlas order -------------------------------------------------------------

function idleCool(): string {
  return [
    shadow(150, 286, 64),
    tail(tailRight),
    standingLegs(),
    torso(standTop, standHem, false),
    arm("M114 182Q100 208 126 220"),
    arm("M186 182Q200 208 174 220"),
    pocketFront(standHem),
    head({ x: 150, y: 104, tilt: -4, eyes: "cool", mouth: "smirk", blush: 0.35 }),
  ].join("");
}

function holdHeart(): string {
  return [
    shadow(150, 286, 64),
    tail(tailRight),
    standingLegs(),
    torso(standTop, standHem),
    heart(150, 204, 30, 0),
    arm("M114 182Q98 208 124 214", [126, 212]),
    arm("M186 182Q202 208 176 214", [174, 212]),
    head({ x: 150, y: 104, tilt: 3, eyes: "happy", mouth: "w", blush: 0.8 }),
  ].join("");
}

function pattedHead(): string {
  // The partner's hand comes in from the upper right and rests on the head; its sleeve fades out.
  const skin = "#f4c9a9";
  const skinLine = "#9b6b55";
  // Fingers fan out over the crown, drawn from the little finger up so each one's outline
  // separates it from the one below.
  const fingers = ["M186 56Q164 62 142 66", "M182 46Q152 50 124 54", "M180 37Q150 36 118 38", "M180 28Q152 20 126 20"];
  const hand = [
    shape("M222 16L292 4L294 50L230 58Z", "url(#sleeve-fade)", "none", 0),
    ...fingers.map((d) => limb(d, skin, 13, skinLine, W)),
    shape("M234 18Q206 10 180 20Q168 34 176 50Q186 64 210 60Q228 58 236 50Z", skin, skinLine, W),
    limb("M202 58Q192 74 174 76", skin, 13, skinLine, W),
    line("M194 26Q210 22 224 28", "#ffffff", 4, `opacity="0.5"`),
    line("M112 10Q104 18 108 28M98 22Q92 28 96 36", "#c99578", 3.5),
  ].join("");
  return [
    shadow(150, 286, 64),
    tail(tailRight),
    standingLegs(),
    torso(standTop, standHem),
    arm("M114 182Q104 210 140 212", [142, 210]),
    arm("M186 182Q196 210 160 212", [158, 210]),
    head({ x: 150, y: 108, tilt: 5, eyes: "wink", mouth: "w", ears: "flat", blush: 0.85 }),
    hand,
  ].join("");
}

function offerHeart(): string {
  return [
    shadow(150, 286, 64),
    tail(tailLeft),
    standingLegs(),
    torso(standTop, standHem),
    arm("M114 182Q104 210 126 220", [128, 218]),
    arm("M186 182Q214 196 236 188", [240, 186]),
    heart(244, 160, 17, 10),
    head({ x: 148, y: 104, tilt: 6, eyes: "open", mouth: "small", blush: 0.8 }),
    sparkle(270, 130, 8),
  ].join("");
}

function drinkWater(): string {
  const mug = group(
    "translate(150 164) rotate(-10) scale(1.25)",
    line("M24 -12Q44 -12 42 4Q40 18 22 16", c.line, 15),
    line("M24 -12Q44 -12 42 4Q40 18 22 16", "#eef1f4", 6),
    shape("M-28 -22H28L25 18Q25 26 17 26H-17Q-25 26 -25 18Z", "url(#mug)", c.line, W),
    ellipse(0, -21, 25, 4, "#8ec7e8", `stroke="${c.line}" stroke-width="2"`),
    shape("M-7 -1Q-7 -8 0 -4Q7 -8 7 -1Q7 6 0 11Q-7 6 -7 -1Z", "#e86a74", "none", 0),
  );
  return [
    shadow(150, 286, 64),
    tail(tailRight),
    standingLegs(),
    torso(standTop, standHem),
    head({ x: 150, y: 102, tilt: -3, eyes: "shut", mouth: "none", blush: 0.8 }),
    arm("M114 182Q98 206 116 182", [116, 178]),
    arm("M186 182Q200 210 178 204", [176, 202]),
    mug,
    line("M118 116Q110 104 118 94M132 112Q124 100 132 90", "#c8ccd3", 4, `opacity="0.9"`),
  ].join("");
}

function startled(): string {
  return [
    shadow(150, 286, 64),
    tail(tailPuffed, 22),
    standingLegs(),
    torso(standTop, standHem),
    arm("M114 182Q92 196 84 216", [82, 220]),
    head({ x: 146, y: 106, tilt: -6, eyes: "wide", mouth: "open", blush: 0.3 }),
    arm("M186 180Q214 168 222 130", [224, 118], "fist"),
    line("M250 44L244 76M266 58L254 82", c.line, 6),
    ellipse(240, 88, 4, 4, c.line),
    ellipse(250, 92, 4, 4, c.line),
    line("M40 60L52 70M34 84L50 86", c.line, 5),
  ].join("");
}

function eatMeal(): string {
  const bowl = group(
    "translate(146 204)",
    ellipse(0, -8, 34, 12, "#ffffff", `stroke="${c.line}" stroke-width="4"`),
    ellipse(-10, -12, 4, 2.5, "#e9e4da"),
    ellipse(8, -10, 4, 2.5, "#e9e4da"),
    shape("M-38 -8H38Q36 26 0 28Q-36 26 -38 -8Z", "#eef3f8", c.line, W),
    line("M-34 4Q0 14 34 4", "#4d7cb8", 5),
    shape("M-10 28H10L12 34H-12Z", "#dfe6ee", c.line, 3),
  );
  return [
    shadow(150, 286, 64),
    tail(tailLeft),
    standingLegs(),
    torso(standTop, standHem),
    bowl,
    arm("M114 182Q100 214 130 222", [132, 222]),
    head({ x: 150, y: 102, tilt: 4, eyes: "happy", mouth: "w", blush: 0.8 }),
    ellipse(178, 132, 4, 2.8, "#ffffff", `stroke="${c.line}" stroke-width="1.5"`),
    arm("M186 182Q214 200 196 170", [194, 166]),
    line("M186 150L142 196M198 152L158 200", "#9b6a3c", 5),
    line("M186 150L142 196M198 152L158 200", "#c99560", 2),
  ].join("");
}

function stretchRest(): string {
  return [
    shadow(150, 286, 64),
    tail(tailRight),
    standingLegs(),
    torso(standTop, standHem),
    pillow(82, 214, 78, 56, -10),
    arm("M114 182Q86 188 84 202", [90, 208]),
    head({ x: 144, y: 108, tilt: -8, eyes: "shut", mouth: "small", blush: 0.6 }),
    arm("M188 180Q226 150 234 76", [236, 66]),
    sparkle(268, 50, 8, "#f2c14e"),
    sparkle(254, 100, 5, "#f2c14e"),
  ].join("");
}

function sleepNight(): string {
  return [
    shadow(150, 287, 84),
    tail(tailSeatedRight),
    sittingLegs(),
    torso(sitTop, sitHem),
    head({ x: 146, y: 130, tilt: -12, eyes: "shut", mouth: "sleep", nightcap: true, ears: "flat", blush: 0.7 }),
    pillow(150, 230, 96, 62, 4),
    arm("M112 204Q100 230 124 240", [128, 240]),
    arm("M188 204Q200 230 176 240", [172, 240]),
    zMark(226, 74, 30),
    zMark(250, 44, 22),
  ].join("");
}

function happySmile(): string {
  return [
    shadow(150, 286, 64),
    tail(tailRight),
    standingLegs(),
    torso(standTop, standHem),
    arm("M114 182Q96 206 100 222", [100, 226]),
    arm("M186 182Q204 206 200 222", [200, 226]),
    head({ x: 150, y: 104, tilt: 2, eyes: "happy", mouth: "grin", blush: 0.9 }),
    sparkle(46, 60, 10),
    sparkle(258, 80, 8),
    sparkle(62, 150, 6),
  ].join("");
}

function hugKnees(): string {
  return [
    shadow(150, 287, 70),
    tail(tailSeatedLeft),
    torso(sitTop, sitHem, false),
    head({ x: 150, y: 146, tilt: 0, eyes: "sad", mouth: "none", ears: "droop", blush: 0.4, tear: true }),
    limb("M133 210L130 270", c.trousers, 30, c.hoodLine, W),
    limb("M167 210L170 270", c.trousers, 30, c.hoodLine, W),
    line("M126 204Q133 200 140 204M160 204Q167 200 174 204", "#9ba0a8", 4, `opacity="0.8"`),
    shoe(128, 280, -1),
    shoe(172, 280, 1),
    arm("M110 206Q102 250 144 246", [144, 246]),
    arm("M190 206Q198 250 156 246", [157, 246]),
  ].join("");
}

function yawn(): string {
  return [
    shadow(150, 286, 64),
    tail(tailRight),
    standingLegs(),
    torso(standTop, standHem),
    arm("M186 182Q204 206 196 224", [196, 228]),
    head({ x: 150, y: 104, tilt: 6, eyes: "squeeze", mouth: "yawn", blush: 0.5, tear: true }),
    arm("M114 182Q84 178 96 150", [98, 142]),
    ellipse(230, 60, 7, 7, "none", `stroke="#c8ccd3" stroke-width="3"`),
    ellipse(248, 40, 5, 5, "none", `stroke="#c8ccd3" stroke-width="3"`),
  ].join("");
}

function laptopMeeting(): string {
  const laptop = group(
    "translate(150 232)",
    shape("M-62 -50Q-62 -56 -56 -56H56Q62 -56 62 -50L58 22H-58Z", "url(#laptop)", "#5d6670", W),
    shape("M-8 -22Q-8 -30 0 -26Q8 -30 8 -22Q8 -14 0 -10Q-8 -14 -8 -22Z", "#ffffff", "none", 0, `opacity="0.9"`),
    shape("M-72 22H72Q74 34 62 34H-62Q-74 34 -72 22Z", "#a9b1bb", "#5d6670", W),
  );
  return [
    shadow(150, 287, 84),
    tail(tailSeatedRight),
    sittingLegs(),
    torso(sitTop, sitHem),
    head({ x: 150, y: 116, tilt: 0, eyes: "cool", mouth: "small", blush: 0.4 }),
    arm("M112 204Q100 224 104 240", [106, 244]),
    arm("M188 204Q200 224 196 240", [194, 244]),
    laptop,
  ].join("");
}

function writeNotes(): string {
  const pad = group(
    "translate(126 236) rotate(-10)",
    shape("M-34 -30H30Q34 -30 34 -26V28Q34 32 30 32H-30Q-34 32 -34 28Z", "#fffdf4", c.line, W),
    line("M-24 -14H22M-24 -2H22M-24 10H10", "#9fb4cc", 3),
    line("M-30 -30V-38M-16 -30V-38M-2 -30V-38M12 -30V-38M26 -30V-38", c.line, 3),
  );
  return [
    shadow(150, 287, 84),
    tail(tailSeatedRight),
    sittingLegs(),
    torso(sitTop, sitHem),
    head({ x: 150, y: 118, tilt: -6, eyes: "down", mouth: "small", blush: 0.5 }),
    arm("M112 204Q92 230 100 252", [102, 254]),
    pad,
    arm("M188 204Q196 240 160 236", [156, 234]),
    line("M150 246L176 206", c.line, 10),
    line("M150 246L176 206", "#f2c14e", 5),
    line("M148 249L152 243", "#3a3340", 4),
  ].join("");
}

/** Each used frame's drawing, by frame number. */
const frames: (() => string)[] = [
  idleCool,
  holdHeart,
  pattedHead,
  offerHeart,
  drinkWater,
  startled,
  eatMeal,
  stretchRest,
  sleepNight,
  happySmile,
  hugKnees,
  yawn,
  laptopMeeting,
  writeNotes,
];

if (frames.length !== coolCatFrameCount) throw new Error("one drawing per used cool-cat frame");

/** The SVG source of one frame, sized to its atlas cell, with the drawing centred in it. */
export function coolCatFrameSvg(frame: number): string {
  const draw = frames[frame];
  if (!draw) throw new RangeError(`no cool-cat drawing for frame ${frame}`);
  const cell = coolCatCell(frame);
  const dx = (cell.width - coolCatBox) / 2;
  const dy = (cell.height - coolCatBox) / 2;
  // Drawn a touch smaller than the box so outlines near its edge keep clear of the cell margin.
  const fit = `translate(${dx + coolCatBox / 2} ${dy + coolCatBox / 2}) scale(0.96) translate(${-coolCatBox / 2} ${-coolCatBox / 2})`;
  return svgDocument(cell.width, cell.height, defs, group(fit, draw()));
}

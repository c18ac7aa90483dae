// Two-dimensional transforms as affine matrices [a b c d e f] (x' = a·x + c·y + e,
// y' = b·x + d·y + f), read from the transform lists the style sheet's keyframes write.
export type Affine = readonly [number, number, number, number, number, number];

export const IDENTITY: Affine = [1, 0, 0, 1, 0, 0];

function multiply(m: Affine, n: Affine): Affine {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

function length(text: string | undefined): number {
  const value = Number.parseFloat(text ?? "0");
  return Number.isFinite(value) ? value : 0;
}

function angle(text: string | undefined): number {
  const value = Number.parseFloat(text ?? "0");
  if (!Number.isFinite(value)) return 0;
  if (text?.endsWith("rad")) return value;
  if (text?.endsWith("turn")) return value * 2 * Math.PI;
  return (value * Math.PI) / 180;
}

function step(name: string, args: string[]): Affine {
  switch (name) {
    case "translate":
      return [1, 0, 0, 1, length(args[0]), length(args[1])];
    case "translatex":
      return [1, 0, 0, 1, length(args[0]), 0];
    case "translatey":
      return [1, 0, 0, 1, 0, length(args[0])];
    case "scale": {
      const x = Number.parseFloat(args[0] ?? "1");
      const y = args[1] === undefined ? x : Number.parseFloat(args[1]);
      return [x, 0, 0, y, 0, 0];
    }
    case "scalex":
      return [Number.parseFloat(args[0] ?? "1"), 0, 0, 1, 0, 0];
    case "scaley":
      return [1, 0, 0, Number.parseFloat(args[0] ?? "1"), 0, 0];
    case "rotate": {
      const r = angle(args[0]);
      return [Math.cos(r), Math.sin(r), -Math.sin(r), Math.cos(r), 0, 0];
    }
    case "matrix": {
      const n = args.map(Number.parseFloat);
      return n.length === 6 && n.every(Number.isFinite) ? (n as unknown as Affine) : IDENTITY;
    }
    default:
      return IDENTITY;
  }
}

/** The matrix of a transform list such as "translateY(-3px) scaleY(1.015)"; "none" and anything
 *  unreadable give the identity. */
export function parseTransform(text: string | undefined): Affine {
  if (!text) return IDENTITY;
  let matrix = IDENTITY;
  for (const [, name, args] of text.matchAll(/([a-zA-Z]+)\(([^)]*)\)/g)) {
    const parts = args!.split(/[\s,]+/).filter((part) => part !== "");
    const next = step(name!.toLowerCase(), parts);
    if (next.some((value) => !Number.isFinite(value))) continue;
    matrix = multiply(matrix, next);
  }
  return matrix;
}

export function mix(from: Affine, to: Affine, amount: number): Affine {
  return from.map((value, i) => value + (to[i]! - value) * amount) as unknown as Affine;
}

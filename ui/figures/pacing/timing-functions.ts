// The style sheet's timing functions as plain functions of progress, so the pacer can tell where
// an animation stands between two of its keyframes without asking the engine.
export type Easing = (progress: number) => number;

const linear: Easing = (x) => x;

// A cubic Bézier from (0,0) to (1,1) with control points (x1,y1) and (x2,y2), as CSS defines it:
// solve x(t) = progress for t, then return y(t).
export function cubicBezier(x1: number, y1: number, x2: number, y2: number): Easing {
  const cx = 3 * x1;
  const bx = 3 * (x2 - x1) - cx;
  const ax = 1 - cx - bx;
  const cy = 3 * y1;
  const by = 3 * (y2 - y1) - cy;
  const ay = 1 - cy - by;
  const sampleX = (t: number) => ((ax * t + bx) * t + cx) * t;
  const sampleY = (t: number) => ((ay * t + by) * t + cy) * t;
  const slopeX = (t: number) => (3 * ax * t + 2 * bx) * t + cx;
  return (progress) => {
    if (progress <= 0) return 0;
    if (progress >= 1) return 1;
    let t = progress;
    for (let i = 0; i < 8; i += 1) {
      const error = sampleX(t) - progress;
      if (Math.abs(error) < 1e-6) return sampleY(t);
      const slope = slopeX(t);
      if (Math.abs(slope) < 1e-6) break;
      t -= error / slope;
    }
    // Newton's method stalled: bisect, which always converges since x(t) rises monotonically.
    let low = 0;
    let high = 1;
    t = progress;
    for (let i = 0; i < 30; i += 1) {
      const x = sampleX(t);
      if (Math.abs(x - progress) < 1e-6) break;
      if (x < progress) low = t;
      else high = t;
      t = (low + high) / 2;
    }
    return sampleY(t);
  };
}

const NAMED: Readonly<Record<string, Easing>> = Object.freeze({
  linear,
  ease: cubicBezier(0.25, 0.1, 0.25, 1),
  "ease-in": cubicBezier(0.42, 0, 1, 1),
  "ease-out": cubicBezier(0, 0, 0.58, 1),
  "ease-in-out": cubicBezier(0.42, 0, 0.58, 1),
});

/** The timing function a computed style names; anything unknown reads as "ease", the default. */
export function parseEasing(text: string): Easing {
  const name = text.trim();
  const named = NAMED[name];
  if (named) return named;
  const bezier = /^cubic-bezier\(\s*([^,]+),\s*([^,]+),\s*([^,]+),\s*([^)]+)\)$/.exec(name);
  if (bezier) {
    const [x1, y1, x2, y2] = bezier.slice(1).map(Number);
    if ([x1, y1, x2, y2].every((n) => Number.isFinite(n))) return cubicBezier(x1!, y1!, x2!, y2!);
  }
  return NAMED.ease!;
}

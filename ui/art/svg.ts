// Small helpers that compose SVG text for the sprite drawings. Every drawing is plain SVG built
// from these, so each character is the same set of parts in every frame.

/** A whole SVG document of the given pixel size. */
export function svgDocument(width: number, height: number, defs: string, body: string): string {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">` +
    `<defs>${defs}</defs>${body}</svg>`
  );
}

export function group(transform: string, ...children: string[]): string {
  return `<g transform="${transform}">${children.join("")}</g>`;
}

/** A filled shape with a rounded outline. */
export function shape(d: string, fill: string, outline: string, outlineWidth: number, extra = ""): string {
  return (
    `<path d="${d}" fill="${fill}" stroke="${outline}" stroke-width="${outlineWidth}" ` +
    `stroke-linejoin="round" stroke-linecap="round"${extra ? " " + extra : ""}/>`
  );
}

/** A plain stroke without fill. */
export function line(d: string, colour: string, width: number, extra = ""): string {
  return (
    `<path d="${d}" fill="none" stroke="${colour}" stroke-width="${width}" ` +
    `stroke-linecap="round" stroke-linejoin="round"${extra ? " " + extra : ""}/>`
  );
}

/**
 * A limb (arm, leg, tail) drawn as a thick round-capped stroke with an outline around it: the
 * outline is the same path stroked wider underneath.
 */
export function limb(d: string, fill: string, width: number, outline: string, outlineWidth: number): string {
  return line(d, outline, width + 2 * outlineWidth) + line(d, fill, width);
}

export function ellipse(cx: number, cy: number, rx: number, ry: number, fill: string, extra = ""): string {
  return `<ellipse cx="${cx}" cy="${cy}" rx="${rx}" ry="${ry}" fill="${fill}"${extra ? " " + extra : ""}/>`;
}

export function outlinedEllipse(
  cx: number,
  cy: number,
  rx: number,
  ry: number,
  fill: string,
  outline: string,
  outlineWidth: number,
): string {
  return ellipse(cx, cy, rx, ry, fill, `stroke="${outline}" stroke-width="${outlineWidth}"`);
}

/** A heart centred on 0,0 whose width is about 2.2 × size. */
export function heartPath(size: number): string {
  const s = size;
  return (
    `M0 ${0.95 * s}C${-1.25 * s} ${0.15 * s} ${-1.15 * s} ${-0.95 * s} 0 ${-0.4 * s}` +
    `C${1.15 * s} ${-0.95 * s} ${1.25 * s} ${0.15 * s} 0 ${0.95 * s}Z`
  );
}

/** A four-pointed sparkle centred on 0,0. */
export function sparklePath(size: number): string {
  const s = size;
  const k = s * 0.22;
  return `M0 ${-s}Q${k} ${-k} ${s} 0Q${k} ${k} 0 ${s}Q${-k} ${k} ${-s} 0Q${-k} ${-k} 0 ${-s}Z`;
}

export function linearGradient(id: string, stops: [number, string, number?][], x2 = 0, y2 = 1): string {
  return (
    `<linearGradient id="${id}" x1="0" y1="0" x2="${x2}" y2="${y2}">` +
    stops.map(([o, c, a]) => `<stop offset="${o}" stop-color="${c}"${a === undefined ? "" : ` stop-opacity="${a}"`}/>`).join("") +
    `</linearGradient>`
  );
}

export function radialGradient(id: string, cx: number, cy: number, r: number, stops: [number, string, number?][]): string {
  return (
    `<radialGradient id="${id}" cx="${cx}" cy="${cy}" r="${r}">` +
    stops.map(([o, c, a]) => `<stop offset="${o}" stop-color="${c}"${a === undefined ? "" : ` stop-opacity="${a}"`}/>`).join("") +
    `</radialGradient>`
  );
}

// Semantic versions ("1.2.3", "1.2.3-beta.2", build metadata after "+") and their precedence.

interface Version {
  core: [number, number, number];
  pre: string[];
}

const PATTERN =
  /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-((?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?(?:\+[0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*)?$/;

function parse(text: string): Version | undefined {
  const match = PATTERN.exec(text);
  if (!match) return undefined;
  return { core: [Number(match[1]), Number(match[2]), Number(match[3])], pre: match[4] ? match[4].split(".") : [] };
}

function compareIdentifiers(a: string, b: string): number {
  const aNumeric = /^\d+$/.test(a);
  const bNumeric = /^\d+$/.test(b);
  if (aNumeric && bNumeric) return Math.sign(Number(a) - Number(b));
  if (aNumeric !== bNumeric) return aNumeric ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

// Negative, zero or positive as `a` comes before, with or after `b`; undefined when either is
// not a semantic version.
export function compareVersions(a: string, b: string): number | undefined {
  const va = parse(a);
  const vb = parse(b);
  if (!va || !vb) return undefined;
  for (let i = 0; i < 3; i++) {
    const d = Math.sign(va.core[i]! - vb.core[i]!);
    if (d !== 0) return d;
  }
  // A release comes after its pre-releases.
  if (va.pre.length === 0 && vb.pre.length === 0) return 0;
  if (va.pre.length === 0) return 1;
  if (vb.pre.length === 0) return -1;
  for (let i = 0; i < Math.min(va.pre.length, vb.pre.length); i++) {
    const d = compareIdentifiers(va.pre[i]!, vb.pre[i]!);
    if (d !== 0) return d;
  }
  return Math.sign(va.pre.length - vb.pre.length);
}

// The keyframes of a named animation, read from the page's own style sheets, so the pacer follows
// exactly what the style sheet declares.
import type { Keyframe } from "./keyframe-track";

function offsetsOf(keyText: string): number[] {
  return keyText
    .split(",")
    .map((part) => part.trim())
    .map((part) => (part === "from" ? 0 : part === "to" ? 1 : Number.parseFloat(part) / 100))
    .filter((offset) => Number.isFinite(offset) && offset >= 0 && offset <= 1);
}

function isKeyframesRule(rule: CSSRule): rule is CSSKeyframesRule {
  return "cssRules" in rule && "name" in rule && typeof (rule as CSSKeyframesRule).findRule === "function";
}

function rulesOf(sheet: CSSStyleSheet): CSSRuleList | undefined {
  try {
    return sheet.cssRules;
  } catch {
    return undefined; // a sheet the page may not read
  }
}

/** The keyframes of every @keyframes rule in the document, by name (the last rule of a name wins,
 *  as in the cascade). */
export function readStyleKeyframes(doc: Document): Map<string, Keyframe[]> {
  const found = new Map<string, Keyframe[]>();
  for (const sheet of Array.from(doc.styleSheets)) {
    const rules = rulesOf(sheet);
    if (!rules) continue;
    for (const rule of Array.from(rules)) {
      if (!isKeyframesRule(rule)) continue;
      const frames: Keyframe[] = [];
      for (const frame of Array.from(rule.cssRules) as CSSKeyframeRule[]) {
        const transform = frame.style.getPropertyValue("transform") || undefined;
        const opacity = frame.style.getPropertyValue("opacity") || undefined;
        for (const offset of offsetsOf(frame.keyText)) frames.push({ offset, transform, opacity });
      }
      found.set(rule.name, frames);
    }
  }
  return found;
}

// @vitest-environment node
// The web application's folders point one way: each may import only the folders below it, and
// no module reaches itself again through its imports. Read from the source text, so a move that
// bends a layer fails here rather than in a later refactoring.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const root = import.meta.dirname;

// What each folder may import besides itself. A new folder gets its line here.
const mayImport: Readonly<Record<string, readonly string[]>> = {
  base: [],
  tables: [],
  shell: ["base"],
  session: ["base", "tables", "shell"],
  figures: ["base", "tables", "shell", "session"],
  pet: ["base", "tables", "shell", "session", "figures"],
  diagnostics: ["base", "tables", "shell", "session"],
  panel: ["base", "tables", "shell", "session", "figures", "diagnostics"],
  art: ["base", "figures"],
};

// The pages' entries at the top (the router, the start page's script) and the page-test harness
// may import anything.
const entries = new Set([".", "pages-tests"]);

// Every page's style sheet at the top and the sprite atlases belong to all.
function isSharedResource(target: string): boolean {
  return !SOURCE.test(target) && [".", "assets"].includes(folderOf(target));
}

const SOURCE = /\.(ts|tsx|mjs)$/;
// Static imports and re-exports, side-effect imports (style sheets) and dynamic imports.
const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(\s*|^\s*import\s+)["'](\.{1,2}\/[^"']+)["']/gm;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    if (name === "node_modules" || name === "dist") return [];
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return SOURCE.test(name) ? [path] : [];
  });
}

// The file a relative specifier names, as the bundler finds it; undefined outside this tree's files.
function resolveImport(from: string, specifier: string): string | undefined {
  const base = resolve(dirname(from), specifier);
  const candidates = [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")];
  return candidates.find((path) => existsSync(path) && statSync(path).isFile());
}

const imports = new Map<string, string[]>(
  sourceFiles(root).map((file) => {
    const text = readFileSync(file, "utf8");
    const targets = [...text.matchAll(SPECIFIER)].flatMap((m) => resolveImport(file, m[1]!) ?? []);
    return [file, targets.filter((target) => target.startsWith(root))];
  }),
);

function folderOf(file: string): string {
  const parts = relative(root, file).split("/");
  return parts.length > 1 ? parts[0]! : ".";
}

// Every import cycle, each as the chain of files that closes it.
function cycles(): string[][] {
  const found: string[][] = [];
  const done = new Set<string>();
  const path: string[] = [];
  const visit = (file: string) => {
    const at = path.indexOf(file);
    if (at >= 0) {
      found.push([...path.slice(at), file].map((f) => relative(root, f)));
      return;
    }
    if (done.has(file)) return;
    path.push(file);
    for (const target of imports.get(file) ?? []) if (SOURCE.test(target)) visit(target);
    path.pop();
    done.add(file);
  };
  for (const file of imports.keys()) visit(file);
  return found;
}

describe("the web application's imports", () => {
  it("reads the tree it checks", () => {
    for (const folder of Object.keys(mayImport)) {
      expect([...imports.keys()].some((file) => folderOf(file) === folder), folder).toBe(true);
    }
  });

  it("leave no folder for one that is not below it", () => {
    const crossings: string[] = [];
    for (const [file, targets] of imports) {
      const from = folderOf(file);
      if (entries.has(from)) continue;
      const allowed = mayImport[from] ?? [];
      for (const target of targets) {
        const to = folderOf(target);
        if (to !== from && !allowed.includes(to) && !isSharedResource(target)) crossings.push(`${relative(root, file)} -> ${relative(root, target)}`);
      }
    }
    expect(crossings).toEqual([]);
  });

  it("never lead a module back to itself", () => {
    expect(cycles()).toEqual([]);
  });
});

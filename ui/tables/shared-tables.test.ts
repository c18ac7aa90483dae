import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { SHARED_DIR, sharedTableModules } from "./shared-tables";

const real = (name: string) => readFileSync(join(SHARED_DIR, name), "utf8");
const table = (name: string) => JSON.parse(real(name)) as Record<string, unknown>;

// The real tables with one file replaced by `json`.
function modulesWith(file: string, json: unknown) {
  return () => sharedTableModules((name) => (name === file ? JSON.stringify(json) : real(name)));
}

describe("shared tables", () => {
  it("writes each word, label and limit of the tables", () => {
    const modules = sharedTableModules(real);
    expect(modules["profile-words.ts"]).toContain('"tired": "疲惫"');
    expect(modules["drawing-table.ts"]).toContain('"maxText": 160000');
    expect(modules["text-limits.ts"]).toContain('"messageText": 2000');
    expect(modules["protocol-words.ts"]).toContain('export const LetterKinds = [\n  "drawing",');
    expect(modules["protocol-words.ts"]).toContain('"PET_ALREADY_CARED"');
    expect(modules["pet-table.ts"]).toContain('"collar": 10');
  });

  const profile = table("profile-words.json");
  const moods = profile.moods as Array<{ id: string; label: string }>;
  const words = table("protocol-words.json");
  const ops = words.ops as string[];
  const kinds = words.actionKinds as Array<Record<string, unknown>>;
  const pet = table("pet.json");
  it.each([
    ["profile-words.json", { ...profile, moods: [...moods, moods[2]] }, "'moods.5' holds sad twice"],
    ["profile-words.json", { ...profile, moods: [{ id: "normal" }] }, "'moods.0.label'"],
    ["profile-words.json", { ...profile, activities: [] }, "'activities' is an empty list"],
    ["profile-words.json", { ...profile, defaultDuration: 45 }, "'defaultDuration' is none of the durations"],
    ["drawing.json", { ...table("drawing.json"), widths: [3, "7"] }, "'widths.1'"],
    ["drawing.json", { ...table("drawing.json"), pens: ["#ABCDEF"] }, "'pens.0' is not a colour"],
    ["text-limits.json", { nickname: 0 }, "'nickname' is not above 0"],
    ["protocol-words.json", { ...words, ops: [...ops, "pet.care"] }, "holds pet.care twice"],
    ["protocol-words.json", { ...words, actionKinds: [{ ...kinds[0], letter: "no" }] }, "'actionKinds.0.letter'"],
    ["protocol-words.json", { ...words, errorCodes: ["Invalid"] }, "'errorCodes.0' is not upper-case words"],
    ["pet.json", { ...pet, decorations: [{ id: "none", growth: -1 }] }, "'decorations.0.growth' is below 0"],
    ["text-limits.json", {}, "holds no limits"],
  ])("refuses a bad %s (%j)", (file, json, fault) => {
    expect(modulesWith(file, json)).toThrow(`Bad shared table ${file}: `);
    expect(modulesWith(file, json)).toThrow(fault);
  });

  it("refuses a table that is not JSON", () => {
    expect(() => sharedTableModules((name) => (name === "drawing.json" ? "{" : real(name)))).toThrow(
      "Bad shared table drawing.json: not JSON",
    );
  });
});

// Turns the protocol's shared tables (config/shared/*.json, which the relay's build reads too)
// into typed modules under ./generated, so that a word or a limit is written once and screens get
// its literal type. A table that is not what it should be stops the build with its file and the
// member at fault named.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { z } from "zod";

const Id = z.string().regex(/^[a-z][a-z-]*$/, "is not lower-case letters and dashes");
const Text = z.string().min(1, "is empty");
const Whole = z.number().int("is not a whole number").min(1, "is not above 0");
const Count = z.number().int("is not a whole number").min(0, "is below 0");

// The rows' values at `member` (the rows themselves without one) must differ.
function distinct(member?: string) {
  return (rows: readonly unknown[], ctx: z.RefinementCtx<readonly unknown[]>) => {
    const seen = new Set<unknown>();
    rows.forEach((row, index) => {
      const value = member === undefined ? row : (row as Record<string, unknown>)[member];
      if (seen.has(value)) ctx.addIssue({ code: "custom", path: [index], message: `holds ${String(value)} twice` });
      seen.add(value);
    });
  };
}

function list<S extends z.ZodType>(row: S) {
  return z.array(row).min(1, "is an empty list");
}

function words<S extends z.ZodRawShape>(shape: S) {
  return list(z.object({ id: Id, ...shape })).superRefine(distinct("id"));
}

export const ProfileWordsTable = z
  .object({
    avatars: words({ name: Text, description: Text }),
    colors: words({ label: Text }),
    moods: words({ label: Text }),
    activities: words({ label: Text, busy: z.boolean() }),
    durations: list(z.object({ minutes: Whole, label: Text })).superRefine(distinct("minutes")),
    defaultDuration: Whole,
  })
  .refine((t) => t.durations.some((d) => d.minutes === t.defaultDuration), {
    path: ["defaultDuration"],
    message: "is none of the durations",
  });

export const DrawingTable = z.object({
  width: Whole,
  height: Whole,
  pens: list(z.string().regex(/^#[0-9a-f]{6}$/, "is not a colour #rrggbb in lower case")).superRefine(distinct()),
  widths: list(Whole).superRefine(distinct()),
  maxStrokes: Whole,
  maxStrokePoints: Whole,
  maxPoints: Whole,
  maxText: Whole,
});

// A list of distinct words, each matching `pattern`.
function wordList(pattern: RegExp, what: string) {
  return list(z.string().regex(pattern, `is not ${what}`)).superRefine(distinct());
}

const LowerWord = wordList(/^[a-z][a-z-]*$/, "lower-case letters and dashes");

export const ProtocolWordsTable = z.object({
  ops: wordList(/^[a-z]+\.[a-z.]*[a-z]$/, "an op name (words joined by dots)"),
  actionKinds: list(
    z.object({
      id: z.string().regex(/^[a-z][a-z_]*$/, "is not lower-case letters and underscores"),
      letter: z.boolean(),
      text: z.boolean(),
      drawing: z.boolean(),
    }),
  ).superRefine(distinct("id")),
  dayKinds: LowerWord,
  telemetryEvents: wordList(/^[a-z][a-z.]*[a-z]$/, "lower-case words joined by dots"),
  telemetryCodes: wordList(/^[A-Z][A-Z_]*$/, "upper-case letters and underscores"),
  reportCategories: LowerWord,
  errorCodes: wordList(/^[A-Z][A-Z_]*[A-Z]$/, "upper-case words joined by underscores"),
});

export const PetTable = z.object({
  kinds: LowerWord,
  careKinds: LowerWord,
  decorations: words({ growth: Count }),
  photoGrowth: Whole,
});

export const TextLimitsTable = z
  .record(z.string().regex(/^[a-z][A-Za-z]*$/, "is not a camelCase name"), Whole)
  .refine((limits) => Object.keys(limits).length > 0, "holds no limits");

// The table in `text`, checked; a bad one throws naming `file` and each fault.
export function checkTable<S extends z.ZodType>(schema: S, text: string, file: string): z.output<S> {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    throw new Error(`Bad shared table ${file}: not JSON (${(error as Error).message})`);
  }
  const result = schema.safeParse(value);
  if (!result.success) {
    const faults = result.error.issues.map((issue) => `'${issue.path.join(".")}' ${issue.message}`);
    throw new Error(`Bad shared table ${file}: ${faults.join("; ")}`);
  }
  return result.data;
}

function byId<T extends { id: string }, V>(rows: readonly T[], value: (row: T) => V): Record<string, V> {
  return Object.fromEntries(rows.map((row) => [row.id, value(row)]));
}

function constants(source: string, exports: Record<string, unknown>): string {
  const lines = [`// Generated from config/shared/${source} by ui/tables/shared-tables.ts; edit the JSON, not this file.`];
  for (const [name, value] of Object.entries(exports)) lines.push(`export const ${name} = ${JSON.stringify(value, null, 2)} as const;`);
  return `${lines.join("\n")}\n`;
}

// The generated modules' texts, by file name.
export function sharedTableModules(read: (name: string) => string): Record<string, string> {
  const profile = checkTable(ProfileWordsTable, read("profile-words.json"), "profile-words.json");
  const drawing = checkTable(DrawingTable, read("drawing.json"), "drawing.json");
  const limits = checkTable(TextLimitsTable, read("text-limits.json"), "text-limits.json");
  const protocol = checkTable(ProtocolWordsTable, read("protocol-words.json"), "protocol-words.json");
  const pet = checkTable(PetTable, read("pet.json"), "pet.json");
  return {
    "profile-words.ts": constants("profile-words.json", {
      Avatars: profile.avatars.map((a) => a.id),
      ProfileColors: profile.colors.map((c) => c.id),
      Moods: profile.moods.map((m) => m.id),
      Activities: profile.activities.map((a) => a.id),
      BusyActivities: profile.activities.filter((a) => a.busy).map((a) => a.id),
      AvatarTexts: byId(profile.avatars, ({ name, description }) => ({ name, description })),
      ColorLabels: byId(profile.colors, (c) => c.label),
      MoodLabels: byId(profile.moods, (m) => m.label),
      ActivityLabels: byId(profile.activities, (a) => a.label),
      StatusDurations: profile.durations.map((d) => d.minutes),
      StatusDurationLabels: Object.fromEntries(profile.durations.map((d) => [d.minutes, d.label])),
      DefaultStatusDuration: profile.defaultDuration,
    }),
    "drawing-table.ts": constants("drawing.json", { Drawing: drawing }),
    "text-limits.ts": constants("text-limits.json", { TextLimits: limits }),
    "protocol-words.ts": constants("protocol-words.json", {
      Ops: protocol.ops,
      ActionKinds: protocol.actionKinds.map((k) => k.id),
      LetterKinds: protocol.actionKinds.filter((k) => k.letter).map((k) => k.id),
      DayKinds: protocol.dayKinds,
      TelemetryEvents: protocol.telemetryEvents,
      TelemetryCodes: protocol.telemetryCodes,
      ReportCategories: protocol.reportCategories,
      ErrorCodes: protocol.errorCodes,
    }),
    "pet-table.ts": constants("pet.json", {
      PetKinds: pet.kinds,
      PetCareKinds: pet.careKinds,
      PetDecorations: pet.decorations.map((d) => d.id),
      DecorationGrowth: byId(pet.decorations, (d) => d.growth),
      PhotoGrowth: pet.photoGrowth,
    }),
  };
}

// Writes the modules into ui/tables/generated, touching only those whose text changed (so that
// a running dev server or test watcher does not reload for nothing).
export function writeSharedTables(sharedDir: string, outDir: string): void {
  const modules = sharedTableModules((name) => readFileSync(join(sharedDir, name), "utf8"));
  mkdirSync(outDir, { recursive: true });
  for (const [name, text] of Object.entries(modules)) {
    const path = join(outDir, name);
    let old: string | undefined;
    try {
      old = readFileSync(path, "utf8");
    } catch {
      old = undefined;
    }
    if (old !== text) writeFileSync(path, text);
  }
}

export const SHARED_DIR = resolve(import.meta.dirname, "../../config/shared");
export const GENERATED_DIR = resolve(import.meta.dirname, "generated");

// Forms of the records and of the relay requests. The client runs only three of them before
// sending (the date text, the shared day and the drawing); the rest describe the contract with
// the relay service. Text lengths count UTF-16 code units, as JavaScript's `length` does.
import { z } from "zod";
import { Drawing as DrawingTable } from "../tables/generated/drawing-table";
import { StatusDurations } from "../tables/generated/profile-words";
import type { Ops } from "../tables/generated/protocol-words";
import { TextLimits } from "../tables/generated/text-limits";
import { ActionKinds } from "./action-kinds";
import { findCity } from "./cities";
import {
  Activities,
  Avatars,
  DayKinds,
  DRAWING_HEIGHT,
  DRAWING_WIDTH,
  Moods,
  PetCareKinds,
  PetDecorations,
  PetKinds,
  PlantKinds,
  ProfileColors,
  StrokeColors,
  StrokeWidths,
} from "./records";
import { TelemetrySchemas } from "./telemetry-schemas";

const UUID_PATTERN =
  /^(?:[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|0{8}-0{4}-0{4}-0{4}-0{12}|f{8}-f{4}-f{4}-f{4}-f{12})$/i;

export const UuidSchema = z.string().regex(UUID_PATTERN);

function codePoints(text: string): number {
  return [...text].length;
}

function literals<const T extends readonly [number, ...number[]]>(values: T) {
  return z.union(values.map((v) => z.literal(v)) as unknown as [z.ZodLiteral<T[number]>, z.ZodLiteral<T[number]>]);
}

// Text limits count UTF-16 code units. zod's own string length checks count code points, so
// they are not used for texts here.
function units(min: number, max: number, trim = true) {
  const text = trim ? z.string().trim() : z.string();
  return text.refine((t) => t.length >= min && t.length <= max, `${min} to ${max} UTF-16 code units`);
}

// 1 to `max` UTF-16 code units after trimming.
function messageText(max: number = TextLimits.messageText) {
  return units(1, max);
}

function isRealDate(text: string): boolean {
  const time = Date.parse(`${text}T00:00:00Z`);
  return !Number.isNaN(time) && new Date(time).toISOString().slice(0, 10) === text;
}

export const DateString = z
  .string()
  .regex(/^[0-9]{4}-[0-9]{2}-[0-9]{2}$/)
  .refine((t) => isRealDate(t) && t >= "1900-01-01" && t <= "2199-12-31", "not a calendar date from 1900 to 2199");

export const SharedDaySchema = z
  .strictObject({
    title: units(1, TextLimits.dayTitle),
    date: DateString,
    kind: z.enum(DayKinds),
    annual: z.boolean(),
    remind: literals([0, 1, 3, 7]),
  })
  .refine((day) => !day.annual || day.kind === "birthday" || day.kind === "anniversary", "only birthdays and anniversaries repeat");

const timeInteger = z.number().int().min(0).max(Number.MAX_SAFE_INTEGER);

export const ProfileSchema = z.strictObject({
  avatar: z.enum(Avatars).optional(),
  nickname: units(1, TextLimits.nickname),
  color: z.enum(ProfileColors),
  mood: z.enum(Moods),
  activity: z.enum(Activities),
  expires: timeInteger,
  updated: timeInteger,
});

export const DRAWING_MAX_STROKES = DrawingTable.maxStrokes;
export const DRAWING_MAX_STROKE_POINTS = DrawingTable.maxStrokePoints;
export const DRAWING_MAX_POINTS = DrawingTable.maxPoints;
export const DRAWING_MAX_JSON_CHARS = DrawingTable.maxText;

const StrokeSchema = z.strictObject({
  color: z.enum(StrokeColors),
  width: literals(StrokeWidths),
  points: z
    .array(z.tuple([z.number().min(0).max(DRAWING_WIDTH), z.number().min(0).max(DRAWING_HEIGHT)]))
    .min(1)
    .max(DRAWING_MAX_STROKE_POINTS),
});

export const DrawingSchema = z
  .strictObject({ strokes: z.array(StrokeSchema).min(1).max(DRAWING_MAX_STROKES) })
  .refine((d) => d.strokes.reduce((sum, s) => sum + s.points.length, 0) <= DRAWING_MAX_POINTS, "too many points")
  .refine((d) => JSON.stringify(d).length <= DRAWING_MAX_JSON_CHARS, "drawing text too long");

export const PlaceSchema = z
  .strictObject({
    cityId: units(0, 32, false)
      .refine((id) => findCity(id) !== undefined, "unknown city")
      .nullable(),
    weather: z.boolean(),
    distance: z.boolean(),
  })
  .refine((p) => p.cityId !== null || (!p.weather && !p.distance), "nothing to share without a city");

export const PlantSchema = z.strictObject({
  kind: z.enum(PlantKinds),
  name: units(1, 64).refine((name) => codePoints(name) <= 16, "name too long"),
});

export const GiftNoteSchema = units(0, TextLimits.noteText).refine(
  (note) => codePoints(note) <= TextLimits.noteCodePoints,
  "note too long",
);

const sources = z.array(UuidSchema).min(1).max(8);

export const SuggestionSchema = z.discriminatedUnion("kind", [
  z.strictObject({ kind: z.literal("memory"), text: messageText(TextLimits.memoryText), sources }),
  z.strictObject({ kind: z.literal("day"), day: SharedDaySchema, sources }),
]);

const unit = z.number().min(0).max(1);

function op<const O extends RelayOpName, S extends z.ZodRawShape>(name: O, shape: S) {
  return z.strictObject({ op: z.literal(name), ...shape });
}

// An op of the protocol, from config/shared/protocol-words.json.
type RelayOpName = (typeof Ops)[number];

const id = UuidSchema;
const accept = z.boolean();

// Every request op of the relay protocol; the session window adds `rid` when it sends one.
export const CommandSchema = z.discriminatedUnion("op", [
  op("room.preferences", { chatAI: z.boolean(), tasks: z.boolean() }),
  op("chat.send", { id, text: messageText() }),
  op("chat.delete", { id }),
  op("chat.locate", { id }),
  op("chat.search", { query: units(0, TextLimits.searchQuery) }),
  op("ai.ask", { question: messageText() }),
  op("ai.assist", { purpose: z.enum(["memory", "dates", "recall"]) }),
  op("memory.propose", { text: messageText(TextLimits.memoryText) }),
  op("memory.accept", { id }),
  op("memory.delete", { id }),
  op("task.create", { goal: messageText(TextLimits.goalText) }),
  op("task.invite", { id, goal: messageText(TextLimits.goalText) }),
  op("task.respond", { id, accept }),
  op("task.talk", { id, text: messageText() }),
  op("task.share", { id, text: messageText(TextLimits.shareText) }),
  op("task.agree", { id, text: messageText(TextLimits.agreementText) }),
  op("task.close", { id }),
  op("pet.adopt", { kind: z.enum(PetKinds), name: units(1, TextLimits.petName) }),
  op("pet.respond", { accept }),
  op("pet.care", { kind: z.enum(PetCareKinds) }),
  op("pet.decorate", { decoration: z.enum(PetDecorations) }),
  op("pet.photo", {}),
  op("mini.create", { kind: z.enum(["choice", "draw"]), prompt: messageText(100) }),
  op("mini.respond", { accept }),
  op("mini.answer", { text: messageText(100) }),
  op("mini.drawing", { strokes: z.array(z.array(z.tuple([unit, unit])).min(1).max(150)).min(1).max(50) }),
  op("mini.close", {}),
  op("game.create", {}),
  op("game.respond", { id, accept }),
  op("game.cancel", { id }),
  op("game.answer", { id, round: z.number().int().min(0).max(2), choice: z.number().int().min(0).max(3) }),
  op("garden.create", { plant: PlantSchema }),
  op("garden.respond", { id, accept }),
  op("garden.cancel", { id }),
  op("garden.water", { id }),
  op("garden.gift", { id, note: GiftNoteSchema }),
  op("place.set", { place: PlaceSchema }),
  op("place.refresh", {}),
  op("profile.quick", { mood: z.enum(Moods).optional(), activity: z.enum(Activities).optional() }).refine(
    (c) => c.mood !== undefined || c.activity !== undefined,
    "a mood or an activity",
  ),
  op("profile.set", {
    profile: ProfileSchema.omit({ expires: true, updated: true }),
    duration: literals(StatusDurations),
  }),
  op("day.add", { day: SharedDaySchema }),
  op("day.accept", { id }),
  op("day.remove", { id }),
  op("action.send", {
    id,
    kind: z.enum(ActionKinds),
    text: units(0, TextLimits.noteText, false).optional(),
    drawing: DrawingSchema.optional(),
    replyTo: id.optional(),
  }),
  op("action.ack", { id, phase: z.enum(["received", "shown"]) }),
  op("letter.delete", { id }),
  op("pair.create", {}),
  op("pair.request", { code: z.string().regex(/^[0-9]{8}$/) }),
  op("pair.confirm", { requestId: id }),
  op("pair.reject", { requestId: id }),
  op("pair.cancel", {}),
  op("pair.revoke", {}),
  op("dnd.set", { value: z.boolean() }),
  op("receive.set", { value: z.boolean() }),
  op("telemetry.record", { id, event: TelemetrySchemas.event, code: TelemetrySchemas.code }),
  op("telemetry.preference", { enabled: z.boolean() }),
  op("diagnostic.report", { category: TelemetrySchemas.category, traceId: id.optional() }),
]);

export type RelayCommand = z.input<typeof CommandSchema>;
export type RelayOp = RelayCommand["op"];

// Local ops that the session window carries out itself instead of forwarding.
export type ControlCommand =
  | { op: "native.diagnostics" }
  | { op: "native.reconnect" }
  | { op: "native.toggle" }
  | { op: "server.change"; server: string }
  | { op: "ui.read"; id: string }
  | { op: "ui.shown"; id: string }
  | { op: "ui.client.error"; code: "CLIENT_ERROR" | "UNHANDLED_REJECTION" }
  | { op: "ui.telemetry"; event: string };

export type SessionCommand = RelayCommand | ControlCommand;

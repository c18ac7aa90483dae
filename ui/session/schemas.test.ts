import { describe, expect, it } from "vitest";
import { Ops } from "../tables/generated/protocol-words";
import {
  CommandSchema,
  DateString,
  DrawingSchema,
  GiftNoteSchema,
  PlaceSchema,
  PlantSchema,
  SharedDaySchema,
  UuidSchema,
} from "./schemas";

const day = (extra: Record<string, unknown> = {}) => ({
  title: "第一次见面",
  date: "2024-02-29",
  kind: "meet",
  annual: false,
  remind: 1,
  ...extra,
});

describe("DateString", () => {
  it.each([
    ["2024-02-29", true],
    ["1900-01-01", true],
    ["2199-12-31", true],
    ["2023-02-29", false],
    ["2024-04-31", false],
    ["2024-2-29", false],
    ["1899-12-31", false],
    ["2200-01-01", false],
    ["2024-00-10", false],
    ["2024-13-01", false],
    ["2024-01-00", false],
    ["２０２４-01-01", false],
    ["2024-01-01 ", false],
  ])("%s passes: %s", (text, ok) => {
    expect(DateString.safeParse(text).success).toBe(ok);
  });
});

describe("SharedDaySchema", () => {
  const han24 = "一".repeat(24);
  it.each([
    ["a plain day", day(), true],
    ["annual together", day({ annual: true, kind: "together" }), false],
    ["annual meet", day({ annual: true, kind: "meet" }), false],
    ["annual birthday", day({ annual: true, kind: "birthday" }), true],
    ["a title of spaces", day({ title: "   " }), false],
    ["24 Chinese characters", day({ title: han24 }), true],
    ["25 Chinese characters", day({ title: "一".repeat(25) }), false],
    ["13 emoji (26 UTF-16 units)", day({ title: "😀".repeat(13) }), false],
    ["12 emoji (24 UTF-16 units)", day({ title: "😀".repeat(12) }), true],
    ["remind 2", day({ remind: 2 }), false],
    ["remind 7", day({ remind: 7 }), true],
    ["an extra id", day({ id: "00000000-0000-4000-8000-000000000000" }), false],
    ["no remind", (({ remind: _r, ...rest }) => rest)(day()), false],
    ["a bad date", day({ date: "2023-02-29" }), false],
  ])("%s passes: %s", (_name, candidate, ok) => {
    expect(SharedDaySchema.safeParse(candidate).success).toBe(ok);
  });

  it("gives the title trimmed", () => {
    const result = SharedDaySchema.safeParse(day({ title: `  ${"一".repeat(24)}\n` }));
    expect(result.success && result.data.title).toBe("一".repeat(24));
  });
});

const stroke = (points: number, extra: Record<string, unknown> = {}) => ({
  color: "#604c47",
  width: 7,
  points: Array.from({ length: points }, (_, i) => [i % 513, i % 401]),
  ...extra,
});

describe("DrawingSchema", () => {
  it.each([
    ["100 strokes", { strokes: Array.from({ length: 100 }, () => stroke(1)) }, true],
    ["101 strokes", { strokes: Array.from({ length: 101 }, () => stroke(1)) }, false],
    ["no strokes", { strokes: [] }, false],
    ["a stroke without points", { strokes: [stroke(0)] }, false],
    ["1,200 points in a stroke", { strokes: [stroke(1200)] }, true],
    ["1,201 points in a stroke", { strokes: [stroke(1201)] }, false],
    ["5,000 points in all", { strokes: [...Array.from({ length: 4 }, () => stroke(1200)), stroke(200)] }, true],
    ["5,001 points in all", { strokes: [...Array.from({ length: 4 }, () => stroke(1200)), stroke(201)] }, false],
    ["the corner [512, 400]", { strokes: [stroke(0, { points: [[512, 400]] })] }, true],
    ["x 512.5", { strokes: [stroke(0, { points: [[512.5, 0]] })] }, false],
    ["x -1", { strokes: [stroke(0, { points: [[-1, 0]] })] }, false],
    ["y 400.1", { strokes: [stroke(0, { points: [[0, 400.1]] })] }, false],
    ["three coordinates", { strokes: [stroke(0, { points: [[1, 2, 3]] })] }, false],
    ["width 5", { strokes: [stroke(1, { width: 5 })] }, false],
    ["the eraser", { strokes: [stroke(1, { width: 28, color: "#fffaf3" })] }, true],
    ["a colour outside the six", { strokes: [stroke(1, { color: "#000000" })] }, false],
    ["an extra stroke member", { strokes: [stroke(1, { opacity: 1 })] }, false],
    ["an extra drawing member", { strokes: [stroke(1)], title: "x" }, false],
  ])("%s passes: %s", (_name, candidate, ok) => {
    expect(DrawingSchema.safeParse(candidate).success).toBe(ok);
  });

  it("bounds the drawing's text only where fractional coordinates make it long", () => {
    const long = (n: number) => [Math.PI * 100 + n / 1e9, Math.E * 100];
    const strokes = Array.from({ length: 5 }, () => stroke(0, { points: Array.from({ length: 1000 }, (_, i) => long(i)) }));
    expect(JSON.stringify({ strokes }).length).toBeGreaterThan(160_000);
    expect(DrawingSchema.safeParse({ strokes }).success).toBe(false);
    const whole = { strokes: Array.from({ length: 5 }, () => stroke(1000)) };
    expect(JSON.stringify(whole).length).toBeLessThan(160_000);
    expect(DrawingSchema.safeParse(whole).success).toBe(true);
  });
});

describe("record forms", () => {
  it.each([
    [{ cityId: "hangzhou", weather: true, distance: false }, true],
    [{ cityId: null, weather: false, distance: false }, true],
    [{ cityId: null, weather: true, distance: false }, false],
    [{ cityId: "atlantis", weather: true, distance: false }, false],
    [{ cityId: "Hangzhou", weather: true, distance: false }, false],
  ])("place %j passes: %s", (place, ok) => {
    expect(PlaceSchema.safeParse(place).success).toBe(ok);
  });

  it("counts plant names in code points and gift notes after trimming", () => {
    expect(PlantSchema.safeParse({ kind: "rose", name: "😀".repeat(16) }).success).toBe(true);
    expect(PlantSchema.safeParse({ kind: "rose", name: "😀".repeat(17) }).success).toBe(false);
    expect(GiftNoteSchema.safeParse("").success).toBe(true);
    expect(GiftNoteSchema.safeParse(`  ${"好".repeat(120)}  `).success).toBe(true);
    expect(GiftNoteSchema.safeParse("好".repeat(121)).success).toBe(false);
  });

  it.each([
    ["00000000-0000-4000-8000-000000000000", true],
    ["6F9619FF-8B86-4011-B42D-00CF4FC964FF", true],
    ["00000000-0000-0000-0000-000000000000", true],
    ["ffffffff-ffff-ffff-ffff-ffffffffffff", true],
    ["00000000-0000-9000-8000-000000000000", false],
    ["00000000-0000-4000-c000-000000000000", false],
    ["00000000000040008000000000000000", false],
  ])("uuid %s passes: %s", (text, ok) => {
    expect(UuidSchema.safeParse(text).success).toBe(ok);
  });
});

describe("CommandSchema", () => {
  const id = "00000000-0000-4000-8000-000000000001";
  it("holds 57 request ops", () => {
    expect(CommandSchema.options).toHaveLength(57);
  });

  it("offers exactly the ops of the shared table", () => {
    expect(CommandSchema.options.map((o) => o.shape.op.value).sort()).toEqual([...Ops].sort());
  });

  it.each([
    [{ op: "chat.search", query: "" }, true],
    [{ op: "chat.send", id, text: "   " }, false],
    [{ op: "profile.set", profile: { nickname: "云", color: "sage", mood: "sad", activity: "rest" }, duration: 60 }, true],
    [{ op: "profile.set", profile: { nickname: "云", color: "sage", mood: "sad", activity: "rest" }, duration: 45 }, false],
    [{ op: "profile.set", profile: { nickname: "云", color: "sage", mood: "sad", activity: "rest", expires: 0 }, duration: 60 }, false],
    [{ op: "pair.request", code: "12345678" }, true],
    [{ op: "pair.request", code: "1234567" }, false],
    [{ op: "pair.request", code: "123456789" }, false],
    [{ op: "pair.request", code: "1234567a" }, false],
    [{ op: "profile.quick" }, false],
    [{ op: "profile.quick", mood: "happy" }, true],
    [{ op: "game.answer", id, round: 2, choice: 3 }, true],
    [{ op: "game.answer", id, round: 3, choice: 0 }, false],
    [{ op: "game.answer", id, round: 0, choice: 4 }, false],
    [{ op: "mini.drawing", strokes: [[[0, 1]]] }, true],
    [{ op: "mini.drawing", strokes: [[[2, 1]]] }, false],
    [{ op: "action.send", id, kind: "pat" }, true],
    [{ op: "action.send", id, kind: "pat", text: null }, false],
    [{ op: "action.send", id, kind: "hug_back", replyTo: id }, true],
    [{ op: "action.send", id, kind: "pat", rid: id }, false],
    [{ op: "telemetry.record", id, event: "client.error", code: "NONE" }, true],
    [{ op: "diagnostic.report", category: "garden" }, true],
    [{ op: "chat.search", query: "😀".repeat(50) }, true],
    [{ op: "chat.search", query: "😀".repeat(51) }, false],
    [{ op: "action.send", id, kind: "note", text: "😀".repeat(240) }, true],
    [{ op: "action.send", id, kind: "note", text: "😀".repeat(241) }, false],
    [{ op: "no.such.op" }, false],
  ])("%j passes: %s", (command, ok) => {
    expect(CommandSchema.safeParse(command).success).toBe(ok);
  });
});

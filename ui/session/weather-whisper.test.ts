import { describe, expect, it } from "vitest";
import { weatherWhisper, WHISPER_FRESH_MS } from "./weather-whisper";

const NOW = 1_800_000_000_000;

function place(weatherData: Record<string, unknown>, fields: Record<string, unknown> = {}) {
  return { cityId: "beijing", weather: true, distance: true, weatherData: { temperature: 20, code: 0, at: NOW, fetched: NOW, ...weatherData }, ...fields };
}

const SNOW = "北京在下雪，提醒TA添件衣服。";
const RAIN = "北京下雨了，记得提醒TA带伞。";
const other = (word: string, degrees: string) => `北京现在${word}，${degrees}°C，给TA一点关心吧。`;

describe("weatherWhisper", () => {
  it.each([
    [0, 20, other("晴", "20")],
    [1, 20, other("多云", "20")],
    [2, 23.5, other("多云", "24")],
    [3, 20, other("阴", "20")],
    [45, 20, other("雾", "20")],
    [48, 20, other("雾", "20")],
    [50, 20, other("天气", "20")],
    [51, 0, RAIN],
    [70, 0, RAIN],
    [71, 0, SNOW],
    [77, 0, SNOW],
    [78, 0, RAIN],
    [80, 0, RAIN],
    [84, 0, RAIN],
    [85, 0, SNOW],
    [86, 0, SNOW],
    [87, 0, RAIN],
    [95, 0, RAIN],
    [99, 0, RAIN],
    [100, 20, other("天气", "20")],
    [0, -0.4, other("晴", "0")],
    [0, 2.5, other("晴", "3")],
    [0, -2.5, other("晴", "-2")],
    [0, -2.6, other("晴", "-3")],
  ])("code %i at %s°C", (code, temperature, sentence) => {
    expect(weatherWhisper(place({ code, temperature }), NOW)).toBe(sentence);
  });

  it("counts a reading exactly an hour old and drops one a millisecond older", () => {
    expect(weatherWhisper(place({ at: NOW - WHISPER_FRESH_MS }), NOW)).toBe(other("晴", "20"));
    expect(weatherWhisper(place({ at: NOW - WHISPER_FRESH_MS - 1 }), NOW)).toBe("");
  });

  it("names an unknown city TA那里", () => {
    expect(weatherWhisper(place({ code: 3 }, { cityId: "atlantis" }), NOW)).toBe("TA那里现在阴，20°C，给TA一点关心吧。");
  });

  it.each([
    ["no place", undefined],
    ["weather not shared", place({}, { weather: false })],
    ["no city", place({}, { cityId: "" })],
    ["a null city", place({}, { cityId: null })],
    ["no reading", { cityId: "beijing", weather: true }],
    ["a missing time", place({ at: undefined })],
    ["a time that is text", place({ at: String(NOW) })],
    ["an infinite time", place({ at: Infinity })],
    ["a missing temperature", place({ temperature: undefined })],
    ["a NaN temperature", place({ temperature: NaN })],
    ["a fractional code", place({ code: 61.5 })],
    ["a code that is text", place({ code: "61" })],
    ["a reading that is text", { cityId: "beijing", weather: true, weatherData: "sunny" }],
  ])("says nothing for %s", (_, value) => {
    expect(weatherWhisper(value, NOW)).toBe("");
  });
});

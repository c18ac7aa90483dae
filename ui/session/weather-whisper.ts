// One caring sentence about the weather where a person is, or "" when there is nothing fresh to
// say. The place comes from the partner, so every field is checked before it is used.
import { isObject } from "../base/is-object";
import { findCity } from "./cities";

// A reading older than this says nothing; exactly this old still counts.
export const WHISPER_FRESH_MS = 3_600_000;

const UNKNOWN_PLACE = "TA那里";

const WeatherWords: ReadonlyArray<readonly [readonly number[], string]> = [
  [[0], "晴"],
  [[1, 2], "多云"],
  [[3], "阴"],
  [[45, 48], "雾"],
];

function isSnow(code: number): boolean {
  return (code >= 71 && code <= 77) || code === 85 || code === 86;
}

function isRain(code: number): boolean {
  return code >= 51 && code <= 99;
}

function weatherWord(code: number): string {
  return WeatherWords.find(([codes]) => codes.includes(code))?.[1] ?? "天气";
}

// Halves round upward; a value that rounds to zero from below prints "0".
function degrees(temperature: number): string {
  return String(Math.floor(temperature + 0.5) + 0);
}

export function weatherWhisper(place: unknown, now: number = Date.now()): string {
  if (!isObject(place)) return "";
  const p = place;
  if (p.weather !== true || typeof p.cityId !== "string" || p.cityId === "") return "";
  if (!isObject(p.weatherData)) return "";
  const { at, temperature, code } = p.weatherData;
  if (typeof at !== "number" || !Number.isFinite(at)) return "";
  if (typeof temperature !== "number" || !Number.isFinite(temperature)) return "";
  if (typeof code !== "number" || !Number.isInteger(code)) return "";
  if (now - at > WHISPER_FRESH_MS) return "";

  const name = findCity(p.cityId)?.name ?? UNKNOWN_PLACE;
  if (isSnow(code)) return `${name}在下雪，提醒TA添件衣服。`;
  if (isRain(code)) return `${name}下雨了，记得提醒TA带伞。`;
  return `${name}现在${weatherWord(code)}，${degrees(temperature)}°C，给TA一点关心吧。`;
}

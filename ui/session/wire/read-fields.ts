// Tolerant readers of single fields of the service's records. They never reject: a member
// without its form takes the fallback, so what the session window keeps has the types it says.
import { isObject } from "../../base/is-object";

export type Raw = Record<string, unknown>;

// The members of an object, or none for anything else.
export function members(value: unknown): Raw {
  return isObject(value) ? value : {};
}

export function text(value: unknown, fallback = ""): string {
  return typeof value === "string" ? value : fallback;
}

export function optionalText(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

export function flag(value: unknown, fallback = false): boolean {
  return typeof value === "boolean" ? value : fallback;
}

export function optionalFlag(value: unknown): boolean | undefined {
  return typeof value === "boolean" ? value : undefined;
}

export function finite(value: unknown, fallback = 0): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

export function optionalFinite(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

// A whole number within [min, max], or the fallback.
export function wholeIn(value: unknown, min: number, max: number, fallback: number): number {
  return typeof value === "number" && Number.isInteger(value) && value >= min && value <= max ? value : fallback;
}

export function optionalWholeIn(value: unknown, min: number, max: number): number | undefined {
  return typeof value === "number" && Number.isInteger(value) && value >= min && value <= max ? value : undefined;
}

// One of the values of a fixed list (compared with ===), or the fallback.
export function oneOf<T extends string | number>(choices: readonly T[], value: unknown, fallback: T): T {
  return choices.includes(value as T) ? (value as T) : fallback;
}

export function optionalOneOf<T extends string | number>(choices: readonly T[], value: unknown): T | undefined {
  return choices.includes(value as T) ? (value as T) : undefined;
}

// The items of a list that the reader can read (it returns undefined for the others); anything
// but a list reads as an empty list.
export function listOf<T>(value: unknown, read: (item: unknown) => T | undefined): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const item of value) {
    const taken = read(item);
    if (taken !== undefined) out.push(taken);
  }
  return out;
}

// Like listOf, but absent when the value is not a list.
export function optionalListOf<T>(value: unknown, read: (item: unknown) => T | undefined): T[] | undefined {
  return Array.isArray(value) ? listOf(value, read) : undefined;
}

export const textItem = (item: unknown): string | undefined => optionalText(item);

// An object member read with `read`, or absent when the value is no object.
export function optionalRecord<T>(value: unknown, read: (raw: Raw) => T): T | undefined {
  return isObject(value) ? read(value) : undefined;
}

// A map keyed by outside texts; defining each member keeps a key such as "__proto__" an
// ordinary entry.
export function mapOf<T>(value: unknown, read: (item: unknown) => T): Record<string, T> {
  const out: Record<string, T> = {};
  for (const [key, item] of Object.entries(members(value))) {
    Object.defineProperty(out, key, { value: read(item), enumerable: true, writable: true, configurable: true });
  }
  return out;
}

// Leaves out the members that are absent, as records never carry them as undefined.
export function withoutAbsent<T extends object>(record: T): T {
  for (const key of Object.keys(record) as Array<keyof T>) {
    if (record[key] === undefined) delete record[key];
  }
  return record;
}

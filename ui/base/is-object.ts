// A JSON object: not null, not a list. Everything that reads outside input starts here.
export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

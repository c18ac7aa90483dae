// Reads a text table by its own keys only, so that a code such as "toString" or "__proto__"
// coming from the service never finds something inherited from Object.prototype.
export function ownLookup<V>(table: Readonly<Record<string, V>>, key: unknown): V | undefined {
  if (typeof key !== "string" || !Object.hasOwn(table, key)) return undefined;
  return table[key];
}

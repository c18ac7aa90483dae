// Sets a member, or removes it when the value is absent: records leave out what they lack
// instead of carrying undefined.
export function setOrDelete<T extends object, K extends keyof T>(target: T, key: K, value: T[K] | undefined): void {
  if (value === undefined) delete target[key];
  else target[key] = value;
}

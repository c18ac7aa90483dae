import { describe, expect, it } from "vitest";
import { compareVersions } from "./semantic-version";

describe("compareVersions", () => {
  it.each<[string, string, number | undefined]>([
    ["0.9.0", "0.8.4", 1],
    ["0.8.4", "0.8.4", 0],
    ["0.8.10", "0.8.9", 1],
    ["1.0.0", "0.99.99", 1],
    ["0.8.4", "0.8.4-rc.1", 1],
    ["0.8.4-rc.2", "0.8.4-rc.10", -1],
    ["0.8.4-alpha", "0.8.4-1", 1],
    ["0.8.4-alpha.1", "0.8.4-alpha", 1],
    ["0.8.4+build.5", "0.8.4", 0],
    ["v0.9.0", "0.8.4", undefined],
    ["0.9", "0.8.4", undefined],
    ["0.09.0", "0.8.4", undefined],
    ["0.9.0", "", undefined],
  ])("%s against %s → %s", (a, b, order) => {
    expect(compareVersions(a, b)).toBe(order);
  });
});

import { describe, expect, it } from "vitest";
import type { PetPhoto, SharedPet } from "../../session/records";
import { careCount, caredToday, hasPhotoToday, serviceDay } from "./pet-house-rules";

const pet = (fields: Partial<SharedPet> = {}): SharedPet => ({
  kind: "cat",
  name: "团团",
  experience: 5,
  accepted: true,
  creator: "me",
  care: {},
  decoration: "none",
  day: "2026-03-15",
  ...fields,
});
const photo = (at: number): PetPhoto => ({ id: "p1", at, kind: "cat", name: "团团", decoration: "none" });

describe("the service's day", () => {
  it.each([
    ["16:30 UTC belongs to the next day", Date.UTC(2026, 2, 14, 16, 30), "2026-03-15"],
    ["15:59 UTC is still the same day", Date.UTC(2026, 2, 14, 15, 59), "2026-03-14"],
    ["a moment no date can hold", 1e300, undefined],
  ])("%s", (_name, at, day) => {
    expect(serviceDay(at)).toBe(day);
  });

  it("counts a photo taken at 16:30 UTC on the eve as today's", () => {
    expect(hasPhotoToday(pet({ photos: [photo(Date.UTC(2026, 2, 14, 16, 30))] }))).toBe(true);
    expect(hasPhotoToday(pet({ photos: [photo(Date.UTC(2026, 2, 14, 15, 30))] }))).toBe(false);
    expect(hasPhotoToday(pet())).toBe(false);
  });
});

describe("care of the day", () => {
  it("reads a member's own entry only, and counts kinds", () => {
    const care = JSON.parse('{"peer":["feed","play","feed"],"__proto__":["clean"]}') as SharedPet["care"];
    expect(careCount(pet({ care }), "peer")).toBe(2);
    expect(careCount(pet({ care }), "someone")).toBe(0);
    expect(careCount(pet({ care }), undefined)).toBe(0);
    expect(caredToday(pet({ care: {} }), "toString")).toEqual([]);
  });
});

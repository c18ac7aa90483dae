// What the house reads of the shared pet: whose care is done, how often the partner cared today,
// and whether today's photo exists. The care map and the photos come from the relay service.
import { ownLookup } from "../../session/own-lookup";
import type { PetCareKind, PetPhoto, SharedPet } from "../../session/records";

/** The care kinds a member has done today; none when the map has no entry of theirs. */
export function caredToday(pet: SharedPet, member: string | undefined): readonly PetCareKind[] {
  return ownLookup(pet.care, member) ?? [];
}

/** How many different kinds of care a member gave today. */
export function careCount(pet: SharedPet, member: string | undefined): number {
  return new Set(caredToday(pet, member)).size;
}

// The service counts its days in UTC+8.
const SERVICE_DAY_OFFSET_MS = 8 * 60 * 60 * 1000;

/** The service's day (YYYY-MM-DD) of a moment, or none for a moment no date can hold. */
export function serviceDay(at: number): string | undefined {
  const date = new Date(at + SERVICE_DAY_OFFSET_MS);
  return Number.isNaN(date.getTime()) ? undefined : date.toISOString().slice(0, 10);
}

export function isPhotoOfToday(photo: PetPhoto, day: string): boolean {
  return serviceDay(photo.at) === day;
}

export function hasPhotoToday(pet: SharedPet): boolean {
  return (pet.photos ?? []).some((photo) => isPhotoOfToday(photo, pet.day));
}

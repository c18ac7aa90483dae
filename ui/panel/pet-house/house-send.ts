// How the house's controls send: each control's request is in flight on its own, and only that
// control waits for it; the others stay as the pet's state allows.
import type { SessionCommand } from "../../session/schemas";

export type PetRequest = Extract<SessionCommand, { op: `pet.${string}` }>;

export interface HouseControls {
  send(request: PetRequest): void;
  // The control that sends `request` cannot be used now: offline, or its request is on its way.
  blocked(request: PetRequest): boolean;
}

// The control a request comes from: one per button (a renamed adoption is the same button).
export function houseControl(request: PetRequest): string {
  switch (request.op) {
    case "pet.care":
      return `${request.op}:${request.kind}`;
    case "pet.decorate":
      return `${request.op}:${request.decoration}`;
    case "pet.respond":
      return `${request.op}:${request.accept}`;
    default:
      return request.op;
  }
}

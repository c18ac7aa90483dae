// How the house's controls send: one pet request at a time, through the house's busy state.
import type { SessionCommand } from "../../session/schemas";

export type PetRequest = Extract<SessionCommand, { op: `pet.${string}` }>;
export type HouseSend = (request: PetRequest) => void;

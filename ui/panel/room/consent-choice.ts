// The two consent boxes of the room. Each change sends both flags; the flag of the other box
// goes with the value the user last asked for while that change is still on its way, so a
// click on one box never undoes a change of the other that the service has not shown yet.
import type { Consents } from "../../session/records";

export type ConsentKey = keyof Consents;

// Values asked for and not yet shown by the service.
export type PendingConsents = Partial<Consents>;

export function consentRequest(mine: Consents, pending: PendingConsents, key: ConsentKey, value: boolean) {
  const next: Consents = { chatAI: pending.chatAI ?? mine.chatAI, tasks: pending.tasks ?? mine.tasks, [key]: value };
  return { op: "room.preferences", chatAI: next.chatAI, tasks: next.tasks } as const;
}

// Drops the pending values that the service's state now shows.
export function settleConsents(pending: PendingConsents, mine: Consents): PendingConsents {
  const out: PendingConsents = {};
  for (const key of ["chatAI", "tasks"] as const) {
    const asked = pending[key];
    if (asked !== undefined && mine[key] !== asked) out[key] = asked;
  }
  return out;
}

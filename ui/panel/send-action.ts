// One road for every instant action: a care button or a quick reply to a hug or a poke.
// A failed hand-over to the session window is left to the page's unhandled-rejection report.
import type { ActionKind } from "../session/action-kinds";
import type { sendCommand } from "../session/send-command";
import { randomUuid } from "../session/uuid";

export function sendAction(send: typeof sendCommand, kind: ActionKind, replyTo?: string): Promise<unknown> {
  return send({ op: "action.send", id: randomUuid(), kind, ...(replyTo !== undefined ? { replyTo } : {}) });
}

// The command road from the pet window and the panel to the session window.
import { inShell, invoke } from "../shell";
import type { SessionCommand } from "./schemas";

export { inShell };

// Hands a command to the session window; its outcome arrives later with the snapshot.
// Outside the shell nothing is sent.
export function sendCommand(command: SessionCommand): Promise<unknown> {
  if (!inShell) return Promise.resolve();
  return invoke("relay", { command });
}

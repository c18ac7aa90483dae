// Starts the hidden session window's relay logic; a failed start is published as a snapshot
// that carries the error, so the panel and the pet learn of it.
import { invoke } from "../shell";
import { RelaySessionManager } from "./manager/relay-session-manager";
import { defaultSnapshot } from "./records";

const START_FAILED = "联机模块初始化失败：";

// A command's error text as it came; a script error as its type name and message.
function reasonText(reason: unknown): string {
  if (reason instanceof Error) return `${reason.name}: ${reason.message}`;
  return String(reason);
}

export function startSessionWindow(): void {
  RelaySessionManager().catch((reason: unknown) => {
    const snapshot = { ...defaultSnapshot(), error: START_FAILED + reasonText(reason) };
    invoke("publish", { snapshot }).catch(() => {});
  });
}

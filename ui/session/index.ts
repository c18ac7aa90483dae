// What the pet window, the panel and the diagnostics take from the session layer.
export * from "./records";
export * from "./action-kinds";
export * from "./schemas";
export * from "./error-messages";
export * from "./labels";
export * from "./dates";
export * from "./cities";
export { ownLookup } from "./own-lookup";
export { randomUuid } from "./uuid";
export { inShell, sendCommand } from "./send-command";
export { useSnapshot } from "./use-snapshot";
export { RelaySessionManager } from "./manager/relay-session-manager";

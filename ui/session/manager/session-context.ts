// The session window's state: the one snapshot it publishes and the local state it never
// publishes. Every handler reads and changes this one object.
import { invoke } from "../../shell";
import type { TelemetryRoad } from "./send-telemetry";
import { defaultSnapshot, type Snapshot } from "../records";
import { clearPairingState } from "./pairing-state";
import { RequestLayer } from "./request-layer";

export const READS_CAP = 20;
export const REPLIED_CAP = 20;
export const INSTANT_ACTION_CAP = 20;
export const MAX_RECONNECT_ATTEMPTS = 10;

export interface SessionOptions {
  // Uniform in [0, 1): the random part of the reconnection delay.
  random?: () => number;
  now?: () => number;
}

type Timer = ReturnType<typeof setTimeout>;

export class SessionContext {
  snapshot: Snapshot;
  hidden: boolean;
  attempts = 0;
  attemptInProgress = false;
  suspended = false;
  reconnectTimer: Timer | undefined;
  stateTimer: Timer | undefined;
  seenLetterIds: ReadonlySet<string> = new Set<string>();
  readonly requests: RequestLayer;
  readonly telemetry: TelemetryRoad;
  readonly random: () => number;
  readonly now: () => number;
  // Where a failure nobody waits for ends up: the same record as an unhandled rejection.
  reportUnhandled: (error: unknown) => void = () => {};
  // The end of the last queued pet toggle; it never rejects.
  private lastToggle: Promise<void> = Promise.resolve();

  constructor(server: string | undefined, hidden: boolean, options: SessionOptions = {}) {
    this.snapshot = defaultSnapshot(server);
    this.hidden = hidden;
    this.random = options.random ?? Math.random;
    this.now = options.now ?? Date.now;
    this.requests = new RequestLayer(this);
    this.telemetry = {
      connected: () => this.snapshot.connected,
      sendRequest: (request) => this.requests.sendRequest(request),
    };
  }

  // Sends the snapshot whole. The bridge serialises the arguments when it is called, so later
  // changes never leak into a snapshot already on its way.
  publish(): Promise<unknown> {
    return invoke("publish", { snapshot: this.snapshot });
  }

  // Publishes without waiting; a failure is recorded like any unhandled rejection.
  publishInBackground(): void {
    this.publish().catch((error: unknown) => this.reportUnhandled(error));
  }

  // Runs pet toggles one at a time, so that each one starts from the state the last one left:
  // two quick clicks hide and show again instead of hiding twice.
  oneToggleAtATime(toggle: () => Promise<void>): Promise<void> {
    const run = this.lastToggle.then(toggle);
    this.lastToggle = run.catch(() => {});
    return run;
  }

  cancelStateTimer(): void {
    if (this.stateTimer !== undefined) clearTimeout(this.stateTimer);
    this.stateTimer = undefined;
  }

  cancelReconnectTimer(): void {
    if (this.reconnectTimer !== undefined) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = undefined;
  }

  // Clears what belongs to the current pairing; connection flags, profiles and texts stay.
  resetSessionState(): void {
    this.snapshot = clearPairingState(this.snapshot);
  }
}

// The text of a failure: a native command's error text, or the message of a thrown error.
export function failureMessage(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

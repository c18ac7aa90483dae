// Drives the session window in tests: a fake bridge with default native replies, fake timers
// (with setImmediate left real, so `flush` can drain every pending promise), and readers for
// what the window published, sent and recorded.
import { vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../shell/fake-bridge";
import type { Action, Snapshot } from "../records";
import type { SessionOptions } from "./session-context";

export const SERVER = "https://relay.example.org";
export const PAIR = "pair-1";

export function flush(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve)).then(
    () => new Promise<void>((resolve) => setImmediate(resolve)),
  );
}

export function useSessionTimers(now = Date.UTC(2026, 5, 1, 12)): void {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"], now });
}

export class SessionHarness {
  constructor(
    readonly bridge: FakeBridge,
    readonly started: Promise<void>,
  ) {}

  callsOf(command: string): Array<Record<string, unknown>> {
    return this.bridge.calls.filter((c) => c.command === command).map((c) => c.args);
  }

  published(): Snapshot[] {
    return this.callsOf("publish").map((args) => args.snapshot as Snapshot);
  }

  last(): Snapshot {
    const all = this.published();
    if (all.length === 0) throw new Error("nothing published");
    return all[all.length - 1]!;
  }

  sent(): Array<Record<string, unknown>> {
    return this.callsOf("socket_send").map((args) => args.message as Record<string, unknown>);
  }

  sentOps(op: string): Array<Record<string, unknown>> {
    return this.sent().filter((m) => m.op === op);
  }

  diagnostics(): string[] {
    return this.callsOf("diagnostic_record").map((args) => String(args.code));
  }

  async wire(message: unknown): Promise<void> {
    this.bridge.deliver("wire", message);
    await flush();
  }

  async control(command: unknown): Promise<void> {
    this.bridge.deliver("control", command);
    await flush();
  }

  async answer(message: Record<string, unknown>, fields: Record<string, unknown> = {}): Promise<void> {
    await this.wire({ type: "result", rid: message.rid, ok: true, ...fields });
  }

  async refuse(message: Record<string, unknown>, error: string, traceId?: string): Promise<void> {
    await this.wire({ type: "result", rid: message.rid, ok: false, error, ...(traceId ? { traceId } : {}) });
  }

  async advance(ms: number): Promise<void> {
    await vi.advanceTimersByTimeAsync(ms);
    await flush();
  }

  // A `state` that makes the session connected and paired.
  async connect(extra: Record<string, unknown> = {}): Promise<void> {
    await this.wire(stateMessage(extra));
  }
}

export function stateMessage(extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    type: "state",
    dnd: false,
    receive: true,
    paired: { id: PAIR, peerId: "peer-user" },
    profile: { avatar: "cloud", nickname: "我", color: "peach", mood: "normal", activity: "free", expires: 0, updated: 0 },
    peerProfile: { avatar: "cool-cat", nickname: "桃桃", color: "sage", mood: "happy", activity: "free", expires: 0, updated: 0 },
    days: [],
    peerOnline: true,
    peerAvailable: true,
    ...extra,
  };
}

let counter = 0;
export function action(kind: string, extra: Partial<Action> = {}): Action {
  counter += 1;
  const id = `00000000-0000-4000-8000-${String(counter).padStart(12, "0")}`;
  return { id, pairId: PAIR, kind, at: Date.now(), expires: Date.now() + 3_600_000, ...extra } as Action;
}

export interface StartOptions extends SessionOptions {
  hidden?: boolean;
  setup?: (bridge: FakeBridge) => void;
}

// Installs the fake shell, loads the session window afresh and starts it.
export async function startSession(options: StartOptions = {}): Promise<SessionHarness> {
  vi.resetModules();
  const bridge = installFakeBridge();
  bridge.handle("native_info", () => ({
    server: SERVER,
    hidden: options.hidden ?? false,
    interactive: true,
    opacity: 1,
    profile: "default",
  }));
  for (const command of ["publish", "socket_open", "socket_send", "socket_close", "diagnostic_record", "pet_visible", "set_server"]) {
    bridge.handle(command, () => null);
  }
  options.setup?.(bridge);
  const { RelaySessionManager } = await import("./relay-session-manager");
  // Not awaited: a test may hold socket_open open, and the start settles only after it.
  const started = RelaySessionManager({ random: options.random ?? (() => 0), now: options.now });
  started.catch(() => {});
  await flush();
  return new SessionHarness(bridge, started);
}

// Relay requests and their results: at most 32 wait at a time, each for at most 8 seconds.
import { invoke } from "../../shell";
import { logDiagnostic } from "./log-diagnostic";
import type { Snapshot } from "../records";
import { randomUuid } from "../uuid";

export const MAX_PENDING_REQUESTS = 32;
export const REQUEST_TIMEOUT_MS = 8000;

// A request failure; its message is the code ("DISCONNECTED", "CAPACITY", "TIMEOUT" or the
// service's refusal code).
export class RequestError extends Error {
  constructor(readonly code: string) {
    super(code);
    this.name = "RequestError";
  }
}

export interface ResultMessage {
  type: "result";
  rid: string;
  ok: boolean;
  error?: unknown;
  traceId?: unknown;
  [member: string]: unknown;
}

// What the layer needs of the session that owns it: whether the relay is connected, and where the
// trace id of a refused request is kept. The snapshot is read through the owner at each use, since
// the owner replaces it whole.
export interface RequestOwner {
  readonly snapshot: Pick<Snapshot, "connected" | "traceId">;
}

interface Pending {
  resolve(result: ResultMessage): void;
  reject(error: RequestError): void;
  timer: ReturnType<typeof setTimeout>;
}

export class RequestLayer {
  private readonly pending = new Map<string, Pending>();

  constructor(private readonly session: RequestOwner) {}

  get size(): number {
    return this.pending.size;
  }

  sendRequest(request: Record<string, unknown>): Promise<ResultMessage> {
    if (!this.session.snapshot.connected) return Promise.reject(new RequestError("DISCONNECTED"));
    if (this.pending.size >= MAX_PENDING_REQUESTS) return Promise.reject(new RequestError("CAPACITY"));
    const rid = randomUuid();
    return new Promise<ResultMessage>((resolve, reject) => {
      const timer = setTimeout(() => {
        if (!this.pending.delete(rid)) return;
        logDiagnostic("TIMEOUT");
        reject(new RequestError("TIMEOUT"));
      }, REQUEST_TIMEOUT_MS);
      this.pending.set(rid, { resolve, reject, timer });
      invoke("socket_send", { message: { ...request, rid } }).catch(() => {
        this.fail(rid, "DISCONNECTED");
      });
    });
  }

  // A `result` for a request other than the login. Results of requests that already timed out
  // or failed are ignored.
  settle(message: ResultMessage): void {
    const entry = this.pending.get(message.rid);
    if (!entry) return;
    this.pending.delete(message.rid);
    clearTimeout(entry.timer);
    if (message.ok === true) {
      entry.resolve(message);
      return;
    }
    const trace = typeof message.traceId === "string" ? message.traceId : undefined;
    if (trace === undefined) delete this.session.snapshot.traceId;
    else this.session.snapshot.traceId = trace;
    logDiagnostic("SERVER_ERROR", trace);
    entry.reject(new RequestError(typeof message.error === "string" ? message.error : "SERVER_ERROR"));
  }

  rejectAllPending(): void {
    const entries = [...this.pending.values()];
    this.pending.clear();
    for (const entry of entries) {
      clearTimeout(entry.timer);
      entry.reject(new RequestError("DISCONNECTED"));
    }
  }

  private fail(rid: string, code: string): void {
    const entry = this.pending.get(rid);
    if (!entry) return;
    this.pending.delete(rid);
    clearTimeout(entry.timer);
    entry.reject(new RequestError(code));
  }
}

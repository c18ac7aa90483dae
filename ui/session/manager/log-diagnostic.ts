import { invoke } from "../../shell";

// Codes the session window records in the local diagnostics log.
export type DiagnosticCode =
  | "TIMEOUT"
  | "NETWORK_ERROR"
  | "TRANSPORT_ERROR"
  | "AUTH_ERROR"
  | "SERVER_ERROR"
  | "CLIENT_ERROR"
  | "UNHANDLED_REJECTION";

// Records a code in the local diagnostics log. Nobody waits for it and a failure is dropped:
// the log must never become a source of errors itself.
export function logDiagnostic(code: DiagnosticCode, trace?: string): void {
  const args: Record<string, unknown> = { code };
  if (typeof trace === "string") args.trace = trace;
  try {
    invoke("diagnostic_record", args).catch(() => {});
  } catch {
    // no bridge on this page
  }
}

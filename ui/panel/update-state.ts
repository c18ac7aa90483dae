// The update bar's state, and how a download event moves its progress.
import type { DownloadEvent } from "./update-adapter";

export type UpdatePhase =
  | "idle"
  | "checking"
  | "latest"
  | "available"
  | "downloading"
  | "ready"
  | "installing"
  | "installed"
  | "error";

export interface UpdateState {
  phase: UpdatePhase;
  downloaded: number;
  // The package size in bytes, when the download reports one (never 0).
  total?: number;
  version?: string;
  notes?: string;
  error?: string;
  // Set when the update cannot be installed from within the program (a system-wide install):
  // the user installs it from the download page instead.
  managed?: boolean;
  downloadPage?: string;
}

// The progress a download event reports; nothing for the event that ends the download.
export function downloadProgress(state: UpdateState, event: DownloadEvent): Partial<UpdateState> | undefined {
  if (event.event === "Started") {
    // A length of 0 says as little as none: the bar shows an open-ended progress.
    const length = event.contentLength;
    return { total: typeof length === "number" && length > 0 ? length : undefined, downloaded: 0 };
  }
  if (event.event === "Progress") return { downloaded: state.downloaded + event.chunkLength };
  return undefined;
}

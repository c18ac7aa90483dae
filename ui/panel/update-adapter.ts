// What the update controller asks of the platform's updater, as the shell adapter provides it.

export type DownloadEvent =
  | { event: "Started"; contentLength?: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

export interface UpdateHandle {
  version: string;
  body?: string | null;
  // False when this installation is not updated by the program itself.
  canInstall: boolean;
  downloadPage?: string;
  download(onEvent: (event: DownloadEvent) => void): Promise<void>;
  // Installs the downloaded package; may end the process before it settles.
  install(): Promise<void>;
  close(): Promise<void>;
}

export interface UpdateAdapter {
  // Nothing when no newer version is offered; fails on a network, time-out or trust failure.
  check(): Promise<UpdateHandle | undefined>;
  restart(): Promise<void>;
}

// The package is installed and current, but the program did not start again.
export class RestartNeeded extends Error {}
// The installation is managed by the system: the program may not replace it.
export class SystemManagedInstall extends Error {}

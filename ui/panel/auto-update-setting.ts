// Whether found updates are fetched at once: kept in the page's storage as "on" or "off".
// Only the exact text "off" turns it off; storage that cannot be read or written leaves the
// mode in effect for this run.
export const AUTO_UPDATE_KEY = "pet-auto-update";

export function readAutoUpdate(): boolean {
  try {
    return window.localStorage.getItem(AUTO_UPDATE_KEY) !== "off";
  } catch {
    return true;
  }
}

export function writeAutoUpdate(on: boolean): void {
  try {
    window.localStorage.setItem(AUTO_UPDATE_KEY, on ? "on" : "off");
  } catch {
    // Kept for this run only.
  }
}

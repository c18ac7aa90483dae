// The update bar; it shows nothing until an update check has something to offer.
export function UpdaterPanel() {
  return null;
}

// The one test an update manifest must pass before anything of it is downloaded: every package
// it lists lies under the update folder of the maker's own site, over HTTPS.
import { UPDATE_SITE_ORIGIN } from "./update-site";

const UPDATE_PATH_PREFIX = "/downloads/updates/";

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isTrustedPackageAddress(url: unknown, siteOrigin: string): boolean {
  // Only a text address counts: anything else could turn into one when made into text.
  if (typeof url !== "string") return false;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  return (
    parsed.protocol === "https:" &&
    parsed.origin === siteOrigin &&
    parsed.pathname.startsWith(UPDATE_PATH_PREFIX) &&
    parsed.username === "" &&
    parsed.password === "" &&
    parsed.search === "" &&
    parsed.hash === ""
  );
}

// True only when the manifest's `platforms` is a non-empty object whose every entry is an object
// with a text `url` on the update site. The package is always taken from one of these entries
// (never from a top-level `url`), so these are the addresses that matter.
export function isTrustedUpdateDestination(manifest: unknown, siteOrigin: string = UPDATE_SITE_ORIGIN): boolean {
  if (!isPlainObject(manifest)) return false;
  const platforms = manifest.platforms;
  if (!isPlainObject(platforms)) return false;
  const entries = Object.values(platforms);
  if (entries.length === 0) return false;
  return entries.every((entry) => isPlainObject(entry) && isTrustedPackageAddress(entry.url, siteOrigin));
}

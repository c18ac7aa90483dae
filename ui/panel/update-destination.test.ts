import { describe, expect, it } from "vitest";
import updateSite from "../../config/shared/update-site.json";
import { isTrustedUpdateDestination } from "./update-destination";
import { UPDATE_SITE_ORIGIN } from "./update-site";

const SITE = "https://updates.example.org";
const GOOD = `${SITE}/downloads/updates/nookling-0.9.0.tar.gz`;
const entry = (url: unknown) => ({ url, signature: "c2lnbmF0dXJl" });
const manifest = (platforms: unknown, extra: Record<string, unknown> = {}) => ({ version: "0.9.0", platforms, ...extra });

describe("isTrustedUpdateDestination", () => {
  it.each<[string, unknown, boolean]>([
    ["one package on the update site", manifest({ "linux-x86_64-tar": entry(GOOD) }), true],
    ["every package on the update site", manifest({ a: entry(GOOD), b: entry(`${SITE}/downloads/updates/b/c.tar.gz`) }), true],
    ["the default port written out", manifest({ a: entry("https://updates.example.org:443/downloads/updates/x") }), true],
    ["an empty query and fragment", manifest({ a: entry(`${GOOD}?#`) }), true],
    ["one package elsewhere among good ones", manifest({ a: entry(GOOD), b: entry("https://evil.example/downloads/updates/x") }), false],
    ["another port", manifest({ a: entry("https://updates.example.org:8443/downloads/updates/x") }), false],
    ["plain HTTP", manifest({ a: entry("http://updates.example.org/downloads/updates/x") }), false],
    ["a sub-domain of the site", manifest({ a: entry("https://cdn.updates.example.org/downloads/updates/x") }), false],
    ["a path outside the update folder", manifest({ a: entry(`${SITE}/downloads/other/x`) }), false],
    ["the update folder without its slash", manifest({ a: entry(`${SITE}/downloads/updates`) }), false],
    ["a path climbing out of the folder", manifest({ a: entry(`${SITE}/downloads/updates/../../x`) }), false],
    ["a query", manifest({ a: entry(`${GOOD}?v=1`) }), false],
    ["a fragment", manifest({ a: entry(`${GOOD}#x`) }), false],
    ["a user name", manifest({ a: entry("https://me@updates.example.org/downloads/updates/x") }), false],
    ["a user and password", manifest({ a: entry("https://me:pw@updates.example.org/downloads/updates/x") }), false],
    ["an address that does not parse", manifest({ a: entry("not a url") }), false],
    // Values that would become the right address only when made into text.
    ["a url in a list", manifest({ a: entry([GOOD]) }), false],
    ["a url object with a text form", manifest({ a: entry({ toString: () => GOOD }) }), false],
    ["a missing url", manifest({ a: { signature: "x" } }), false],
    ["an entry that is not an object", manifest({ a: GOOD }), false],
    ["an entry that is a list", manifest({ a: [GOOD] }), false],
    ["platforms empty", manifest({}), false],
    ["platforms a list", manifest([entry(GOOD)]), false],
    ["platforms missing", { version: "0.9.0", url: GOOD }, false],
    ["platforms null", manifest(null), false],
    ["a manifest that is not an object", "platforms", false],
    ["no manifest", null, false],
  ])("%s → %s", (_name, value, trusted) => {
    expect(isTrustedUpdateDestination(value, SITE)).toBe(trusted);
  });

  it("trusts by default the site of this build's update settings", () => {
    expect(UPDATE_SITE_ORIGIN).toBe(`https://${updateSite.host}`);
    const url = `${UPDATE_SITE_ORIGIN}/downloads/updates/x.tar.gz`;
    expect(isTrustedUpdateDestination(manifest({ a: entry(url) }))).toBe(true);
    expect(isTrustedUpdateDestination(manifest({ a: entry(GOOD) }))).toBe(false);
  });
});

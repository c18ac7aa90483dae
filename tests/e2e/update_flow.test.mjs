// The self-update as a user lives it: version A installed per user in a throw-away home, its
// update channel on a local HTTPS site (update_flow_test.sh built A and B for it and published
// both with scripts/release.sh). The channel first announces A; then B is published, and the
// panel's bar goes from "available" through the download's progress to "ready", installs B and
// starts again. Checked from outside: the same process now runs B's file through the `current`
// link, `current` names B, A stays installed, and B's pages report B's version and the profile.
// (world.nookling, the test's last build, is not started: the program runs from its install.)
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { access, mkdir, readFile, readlink, realpath, rename, symlink } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, test } from "node:test";

import { waitFor } from "./webdriver/client.mjs";
import { Instance } from "./webdriver/instance.mjs";
import { UpdateSite } from "./webdriver/update-site.mjs";
import { shotPath } from "./webdriver/world.mjs";
import { colourCount, photograph } from "./webdriver/x11.mjs";

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this through tests/e2e/update_flow_test.sh`);
  return value;
}

const siteDir = required("NOOKLING_UPDATE_SITE_DIR");
const versionA = required("NOOKLING_VERSION_A");
const versionB = required("NOOKLING_VERSION_B");
const PROFILE = "qa-a";
const home = required("HOME");
const installRoot = path.join(home, ".local/lib/nookling");
const launcher = path.join(home, ".local/bin/nookling");
const programOf = (version) => path.join(installRoot, version, "bin/nookling");

const BAR = "aside.app-updater";
const STATUS = `${BAR} .update-status`;
const PROGRESS = `${BAR} progress`;
const DRAWN_COLOURS = 1000;

let site;
let a;
let first;  // A's instance, whose driver lost the program when it started again
let image;  // the process's auxiliary vector under A: a new program image gets a new one
let packageSize;  // of B's one package

// The first install from a release package, as the install guide describes it.
async function installPerUser(version, folder) {
  const { platforms } = JSON.parse(await readFile(path.join(folder, "stable.json"), "utf8"));
  const [{ url }] = Object.values(platforms);
  await mkdir(installRoot, { recursive: true });
  await mkdir(path.dirname(launcher), { recursive: true });
  await promisify(execFile)("tar", ["-xzf", path.join(folder, path.basename(new URL(url).pathname)), "-C", installRoot]);
  await rename(path.join(installRoot, `nookling-${version}`), path.join(installRoot, version));
  await symlink(version, path.join(installRoot, "current"));
  await symlink("../lib/nookling/current/bin/nookling", launcher);
}

// The panel's window as the screen shows it, once the page has painted what was just checked
// (the page's own screenshot may hand back an older frame, and a window just moved can stay
// blank on the screen for a while). A picture to look at, not a check: the last one is kept.
async function snapBar(instance, name) {
  const file = shotPath(`update-${name}`);
  const id = await instance.xWindow("panel");
  await waitFor(`the panel drawn on the screen for "${name}"`, async () => {
    await (await instance.panel()).painted();
    await photograph(id, file);
    return (await colourCount(file)) >= DRAWN_COLOURS;
  }, 15_000).catch(() => {});
}

// A native command called from the panel's page, as the page's own code calls it.
function invokeIn(panel, command) {
  return panel.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__nookling.invoke(arguments[0]).then((value) => done({ value }), (error) => done({ error: String(error) }));`,
    [command],
  );
}

before(async () => {
  await installPerUser(versionA, path.join(siteDir, "a"));
  site = await UpdateSite.start({
    port: Number(required("NOOKLING_UPDATE_SITE_PORT")),
    cert: required("NOOKLING_UPDATE_SITE_CERT"),
    key: required("NOOKLING_UPDATE_SITE_KEY"),
  });
  assert.equal((await site.publish(path.join(siteDir, "a"))).version, versionA);
  a = await Instance.start(PROFILE, { binary: launcher });
  await a.placeAt(0);
  image = await readFile(`/proc/${a.pid}/auxv`);
});
after(async () => {
  await a?.stop();
  first?.driver.kill();
  await site?.close();
});

test("A runs from its per-user install and its first check finds nothing newer", async () => {
  assert.equal(await realpath(`/proc/${a.pid}/exe`), programOf(versionA));
  const panel = await a.panel();
  await panel.waitForText(BAR, `版本 ${versionA}`);
  // The automatic check shortly after start reached the channel over verified HTTPS.
  await panel.waitForText(STATUS, "已是最新版本", 30_000);
  assert.ok(site.requests.includes("/downloads/updates/stable.json"));
});

test("with B published, a check by hand shows B as available", async () => {
  const panel = await a.panel();
  // Automatic mode would fetch B at once; the user turns it off to look before downloading.
  await panel.clickUntil(`${BAR} .update-settings summary`, `${BAR} .update-auto input`);
  await panel.click(`${BAR} .update-auto input`);
  assert.equal(await panel.elementProperty(await panel.find(`${BAR} .update-auto input`), "checked"), false);

  const published = await site.publish(path.join(siteDir, "b"));
  assert.equal(published.version, versionB);
  [packageSize] = published.sizes.values();
  await panel.clickText(`${BAR} button`, "检查更新");
  await panel.waitForText(STATUS, `发现新版本 ${versionB}`);
  await panel.findByText(`${BAR} button`, "下载更新");
  await snapBar(a, "available");
});

test("downloading B shows its progress, then B is verified and ready", async () => {
  const panel = await a.panel();
  const size = packageSize;
  const held = site.holdDownloadAt(Math.floor(size / 2));
  await panel.clickText(`${BAR} button`, "下载更新");
  await panel.waitForText(STATUS, `正在下载 ${versionB}`);
  const sent = await held;
  // The bar shows what arrived of the announced size while the site holds the rest back.
  const progress = await panel.find(PROGRESS);
  assert.equal(Number(await panel.elementProperty(progress, "max")), size);
  const shown = await waitFor("the progress to reach what the site sent", async () => {
    const value = Number(await panel.elementProperty(await panel.find(PROGRESS), "value"));
    return value === sent ? value : undefined;
  });
  assert.ok(shown > 0 && shown < size);
  await panel.waitForText(`${BAR} .update-size`, "MB");
  await snapBar(a, "downloading");

  site.release();
  await panel.waitForText(STATUS, `${versionB} 已下载，等待安装`, 60_000);
  assert.deepEqual(await panel.findAll(PROGRESS), []);
  await panel.findByText(`${BAR} button.primary`, "安装并重启");
  await snapBar(a, "ready");
  // Nothing is installed before the user says so.
  assert.equal(await readlink(path.join(installRoot, "current")), versionA);
});

test("installing restarts the same process as B, from the current link, with the same profile", async () => {
  const panel = await a.panel();
  const argumentsA = (await readFile(`/proc/${a.pid}/cmdline`, "utf8")).split("\0");
  await panel.clickText(`${BAR} button.primary`, "安装并重启");
  await waitFor("a new program image in the process", async () => !image.equals(await readFile(`/proc/${a.pid}/auxv`)), 120_000);

  // From outside: the process runs B's file, started through `current`, with A's arguments.
  assert.equal(await realpath(`/proc/${a.pid}/exe`), programOf(versionB));
  assert.equal(await readlink(path.join(installRoot, "current")), versionB);
  await access(programOf(versionA));  // A stays installed
  assert.equal(await readlink(launcher), "../lib/nookling/current/bin/nookling");
  const argumentsB = (await readFile(`/proc/${a.pid}/cmdline`, "utf8")).split("\0");
  assert.equal(argumentsB[0], path.join(installRoot, "current/bin/nookling"));
  assert.deepEqual(argumentsB.slice(1), argumentsA.slice(1));

  // Through B's own pages: its version and the profile it runs.
  first = a;
  a = await Instance.attach(PROFILE, first.pid);
  await a.placeAt(0);
  const panelB = await a.panel();
  assert.deepEqual(await invokeIn(panelB, "plugin:app|version"), { value: versionB });
  const info = await invokeIn(panelB, "native_info");
  assert.equal(info.value?.profile, PROFILE, JSON.stringify(info));
  await panelB.waitForText(BAR, `版本 ${versionB}`);
  await snapBar(a, "restarted");
});

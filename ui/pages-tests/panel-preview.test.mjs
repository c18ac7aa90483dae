// Opens the panel preview in a plain browser, as a person would without the desktop program.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { keepScreenshot, openPanel, openApp, WINDOW_PAGES } from "./support/pages.mjs";

let pages;

before(async () => {
  pages = await openApp();
});

after(async () => {
  await pages?.close();
});

// The files a page of the build loads before its script runs: the one module script, what it
// imports statically (chunk by chunk), the module preloads and the style sheets.
function pageLoads(dist, page) {
  const html = readFileSync(join(dist, page), "utf8");
  const scripts = [...html.matchAll(/<script\b[^>]*>/g)].map((m) => m[0]);
  const preloads = [...html.matchAll(/<link rel="modulepreload" crossorigin href="\/([^"]+)">/g)].map((m) => m[1]);
  const sheets = [...html.matchAll(/<link rel="stylesheet" crossorigin href="\/([^"]+)">/g)].map((m) => m[1]);
  const entry = scripts.length === 1 ? scripts[0].match(/^<script type="module" crossorigin src="\/([^"]+)">$/)?.[1] : undefined;
  const imported = new Set();
  const pending = entry ? [entry] : [];
  while (pending.length > 0) {
    const file = pending.pop();
    if (imported.has(file)) continue;
    imported.add(file);
    const code = readFileSync(join(dist, file), "utf8");
    // Static imports only ("from" and bare side-effect imports); import() waits for its view.
    for (const m of code.matchAll(/(?:\bfrom|\bimport)\s*["'`]\.\/([^"'`]+)["'`]/g)) pending.push(join(dirname(file), m[1]));
  }
  return { scripts, entry, preloads, sheets, imported, text: [...imported].map((f) => readFileSync(join(dist, f), "utf8")).join("\n") };
}

// React's element marker: present in any bundle that holds the rendering library.
const REACT = /react\.(transitional\.)?element/;

test("every window's page loads one module script and preloads everything it imports", () => {
  for (const page of Object.values(WINDOW_PAGES)) {
    const loads = pageLoads(pages.dist, page);
    assert.equal(loads.scripts.length, 1, page);
    assert.ok(loads.entry?.startsWith("assets/"), `${page}: ${loads.scripts[0]}`);
    // Every file the script imports is asked for at once, not one import after the other.
    assert.deepEqual([...loads.imported].filter((f) => f !== loads.entry).sort(), [...loads.preloads].sort(), page);
  }
  const html = readdirSync(pages.dist).filter((f) => f.endsWith(".html")).sort();
  assert.deepEqual(html, Object.values(WINDOW_PAGES).sort());
});

test("each page carries only its own window's code", () => {
  const session = pageLoads(pages.dist, WINDOW_PAGES.manager);
  const panel = pageLoads(pages.dist, WINDOW_PAGES.panel);
  const pet = pageLoads(pages.dist, WINDOW_PAGES.pet);
  // The session page renders nothing: no rendering library, no style sheet, no view.
  assert.doesNotMatch(session.text, REACT);
  assert.deepEqual(session.sheets, []);
  assert.match(session.text, /socket_open/);
  assert.doesNotMatch(session.text, /pairing-heading|settings-heading/);
  // The panel holds the panel's first screen, not the relay logic; the pet neither. The
  // settings and the shared room come when they are first shown.
  assert.match(panel.text, REACT);
  assert.match(panel.text, /pairing-heading/);
  assert.doesNotMatch(panel.text, /settings-heading|room-tabs/);
  assert.doesNotMatch(panel.text, /socket_open/);
  assert.match(pet.text, REACT);
  assert.doesNotMatch(pet.text, /socket_open/);
  assert.doesNotMatch(pet.text, /pairing-heading|settings-heading/);
  for (const { sheets } of [panel, pet]) assert.ok(sheets.length >= 1);
});

test("a window's own page opened in a plain browser shows what the start page shows for its view", async () => {
  for (const view of ["manager", "pet"]) {
    const page = await pages.context.newPage();
    await page.goto(`${pages.origin}/${WINDOW_PAGES[view]}?view=${view}&preview=companion`, { waitUntil: "load" });
    await page.waitForURL(`${pages.origin}/index.html?view=${view}&preview=companion`);
    await page.locator("main.panel").waitFor();
    assert.equal(await page.evaluate(() => document.body.className), view === "pet" ? "pet-page" : "panel-page");
    await page.close();
  }
});

test("the panel preview loads outside the shell without console errors", async () => {
  const { page, problems } = await openPanel(pages, { query: "&preview=companion" });
  assert.equal(await page.evaluate(() => document.body.className), "panel-page");
  const text = await page.locator("main.panel").innerText();
  assert.match(text, /界面预览 · 联机和原生桌宠请在桌面应用中体验/);
  assert.match(text, /服务未连接/);
  assert.match(text, /桃桃/);
  assert.match(text, /想你\s*专注中/);
  assert.match(text, /对方还没有分享状态/);
  assert.match(text, /替我关心你/);
  // Nothing is sent from a plain browser, so the care buttons wait for a connection.
  assert.equal(await page.locator("#care-hug").isDisabled(), true);
  await keepScreenshot(page, "preview");
  await page.close();
  assert.deepEqual(problems, []);
});

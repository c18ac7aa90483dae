// Opens the panel preview in a plain browser, as a person would without the desktop program.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { keepScreenshot, openPanel, openApp } from "./support/pages.mjs";

let pages;

before(async () => {
  pages = await openApp();
});

after(async () => {
  await pages?.close();
});

test("the build holds one module script and one style sheet", () => {
  const html = readFileSync(join(pages.dist, "index.html"), "utf8");
  assert.equal(html.match(/<script\b/g)?.length, 1);
  assert.match(html, /<script type="module" crossorigin src="\/assets\/[^"]+\.js"><\/script>/);
  assert.equal(html.match(/<link rel="stylesheet"/g)?.length, 1);
  const assets = readdirSync(join(pages.dist, "assets"));
  assert.equal(assets.filter((f) => f.endsWith(".js")).length, 1);
  assert.equal(assets.filter((f) => f.endsWith(".css")).length, 1);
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

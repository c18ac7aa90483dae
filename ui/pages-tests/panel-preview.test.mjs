// Builds the web application, serves it from 127.0.0.1 and opens the panel preview in
// Debian's Chromium, as a person would open it in a plain browser.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium, serve, uiDir } from "./support/pages.mjs";

let work;
let dist;
let server;
let origin;
let context;

before(async () => {
  work = mkdtempSync(join(tmpdir(), "nookling-pages-"));
  dist = join(work, "dist");
  execFileSync(join(uiDir, "node_modules", ".bin", "vite"), ["build", "--outDir", dist, "--emptyOutDir", "--logLevel", "warn"], {
    cwd: uiDir,
    stdio: "inherit",
  });
  server = await serve(dist);
  origin = server.origin;
  context = await launchChromium(join(work, "profile"));
});

after(async () => {
  await context?.close();
  await server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("the build holds one module script and one style sheet", () => {
  const html = readFileSync(join(dist, "index.html"), "utf8");
  assert.equal(html.match(/<script\b/g)?.length, 1);
  assert.match(html, /<script type="module" crossorigin src="\/assets\/[^"]+\.js"><\/script>/);
  assert.equal(html.match(/<link rel="stylesheet"/g)?.length, 1);
  const assets = readdirSync(join(dist, "assets"));
  assert.equal(assets.filter((f) => f.endsWith(".js")).length, 1);
  assert.equal(assets.filter((f) => f.endsWith(".css")).length, 1);
});

test("the panel preview loads outside the shell without console errors", async () => {
  const page = await context.newPage();
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page: ${error.message}`));

  await page.goto(`${origin}/index.html?view=panel&preview=companion`, { waitUntil: "load" });
  const panel = page.locator("main.panel");
  await panel.waitFor();
  assert.equal(await page.evaluate(() => document.body.className), "panel-page");
  const text = await panel.innerText();
  assert.match(text, /未连接/);
  assert.match(text, /已配对/);
  assert.match(text, /桃桃 · 想你 · 专注中/);
  assert.match(text, /小云朵 · 平常 · 有空/);
  await page.screenshot({ path: join(work, "panel.png") });
  if (process.env.NOOKLING_KEEP_SCREENSHOT) {
    execFileSync("cp", [join(work, "panel.png"), process.env.NOOKLING_KEEP_SCREENSHOT]);
  }
  await page.close();
  assert.deepEqual(problems, []);
});

// Builds the web application, serves it from 127.0.0.1 and opens the panel preview in
// Debian's Chromium, as a person would open it in a plain browser.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const uiDir = fileURLToPath(new URL("..", import.meta.url));
const CHROMIUM = "/usr/bin/chromium";
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };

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

  server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    // Chromium asks for a site icon on its own; the application has none to offer.
    if (path === "/favicon.ico") {
      response.writeHead(204).end();
      return;
    }
    const file = join(dist, path === sep ? "index.html" : path);
    if (!file.startsWith(dist + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;

  context = await chromium.launchPersistentContext(join(work, "profile"), {
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
});

after(async () => {
  await context?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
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

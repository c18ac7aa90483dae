// What the page tests share: building a page with Vite, serving it from 127.0.0.1, opening it
// in Debian's Chromium with a stand-in for the desktop shell's bridge, and reading what the
// page asked the shell for. Test files run one at a time (see package.json).
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { build } from "vite";
import { chromium } from "playwright-core";
import { roomRecord } from "./room.mjs";

export const uiDir = fileURLToPath(new URL("../..", import.meta.url));
const CHROMIUM = "/usr/bin/chromium";
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };

// Serves the files of `dist` on a free port of 127.0.0.1; "/" is its index.html.
export async function serve(dist) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    // Chromium asks for a site icon on its own; the pages have none to offer.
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
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export function launchChromium(profileDir) {
  return chromium.launchPersistentContext(profileDir, {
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
}

// The panel window's size in the program.
const PANEL_SIZE = { width: 570, height: 770 };

// Builds a page with Vite into a fresh folder (`viteConfig` is merged into the build's
// settings), serves it and opens a browser on it.
async function buildAndOpen(prefix, viteConfig) {
  const work = mkdtempSync(join(tmpdir(), prefix));
  const dist = join(work, "dist");
  await build({ logLevel: "warn", ...viteConfig, build: { outDir: dist, emptyOutDir: true, ...viteConfig.build } });
  const server = await serve(dist);
  const context = await launchChromium(join(work, "profile"));
  return {
    dist,
    origin: server.origin,
    context,
    async close() {
      await context.close();
      await server.close();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

// Builds the web application as the program embeds it, serves it and opens a browser.
export function openApp() {
  return buildAndOpen("nookling-pages-", { root: uiDir, configFile: join(uiDir, "vite.config.ts") });
}

// Builds the test-only block page (pages-tests/harness), serves it and opens a browser: the
// place where a block is tried on its own, outside the panel that will hold it.
export function openHarness() {
  return buildAndOpen("nookling-blocks-", {
    root: join(uiDir, "pages-tests", "harness"),
    configFile: false,
    build: { assetsInlineLimit: 0 },
  });
}

// The stand-in bridge, run in the page before its scripts. It records every call, answers
// `native_info` and `get_snapshot` from `setup` and other commands from `setup.answers`
// (command to value), fails the commands named in `setup.failing` with their text, keeps the
// calls of the commands in `setup.holding` waiting until the test settles them, and lets the
// test deliver events as the native side would.
function installFakeBridge(setup) {
  const listeners = new Map();
  const waiting = new Map();
  const fake = {
    calls: [],
    snapshot: setup.snapshot ?? null,
    nativeInfo: setup.nativeInfo,
    failing: setup.failing ?? {},
    answers: setup.answers ?? {},
    holding: setup.holding ?? [],
    // Settles the oldest waiting call of `command` with { value } or { error }.
    settle(command, outcome) {
      const call = waiting.get(command)?.shift();
      if (!call) throw new Error(`no call of ${command} is waiting`);
      if ("error" in outcome) call.reject(outcome.error);
      else call.resolve(outcome.value ?? null);
    },
    deliver(event, payload) {
      if (event === "snapshot") fake.snapshot = payload;
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
    relayed() {
      return fake.calls.filter((c) => c.command === "relay").map((c) => c.args.command);
    },
  };
  window.__fake = fake;
  window.__nookling = {
    async invoke(command, args = {}) {
      fake.calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      if (Object.hasOwn(fake.failing, command)) throw fake.failing[command];
      if (command === "native_info") return fake.nativeInfo;
      if (command === "get_snapshot") return fake.snapshot;
      if (fake.holding.includes(command)) {
        return new Promise((resolve, reject) => {
          const calls = waiting.get(command) ?? [];
          waiting.set(command, calls);
          calls.push({ resolve, reject });
        });
      }
      if (Object.hasOwn(fake.answers, command)) return fake.answers[command];
      return null;
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return async () => set.delete(handler);
    },
    async emit() {},
    async emitTo() {},
  };
}

export const DEFAULT_NATIVE_INFO = { hidden: false, interactive: false, opacity: 1, profile: "default", server: "http://127.0.0.1:4318" };

// The page each window of the program loads, by the window's label (the native window table's
// pages); the address carries the label as `view`.
export const WINDOW_PAGES = { manager: "session.html", panel: "index.html", pet: "pet.html" };

// Opens a window's page at its size from empty storage (pages share one browser profile, so no
// draft leaks between tests) given only `storage` (key to text), with the stand-in bridge first
// when `shell` is set (its options are { snapshot, nativeInfo, failing, answers, holding }).
// `problems` collects console errors and page errors.
async function openView(pages, { view, query = "", viewport, shell, ready, storage = {} }) {
  const page = await pages.context.newPage();
  await page.setViewportSize(viewport);
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page: ${error.message}`));
  await page.addInitScript((entries) => {
    localStorage.clear();
    for (const [key, text] of entries) localStorage.setItem(key, text);
  }, Object.entries(storage));
  if (shell) await page.addInitScript(installFakeBridge, { nativeInfo: DEFAULT_NATIVE_INFO, ...shell });
  await page.goto(`${pages.origin}/${WINDOW_PAGES[view] ?? "index.html"}?view=${view}${query}`, { waitUntil: "load" });
  await page.locator(ready).waitFor();
  return { page, problems };
}

export function openPanel(pages, { shell, query = "", viewport = PANEL_SIZE, storage } = {}) {
  return openView(pages, { view: "panel", query, viewport, shell, ready: "main.panel", storage });
}

// Delivers an event and returns once React has rendered it and run the effects it caused.
export function deliver(page, event, payload) {
  return page.evaluate(async ([e, p]) => {
    window.__fake.deliver(e, p);
    for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  }, [event, payload]);
}

export function relayed(page) {
  return page.evaluate(() => window.__fake.relayed());
}

export function nativeCalls(page, command) {
  return page.evaluate((c) => window.__fake.calls.filter((call) => call.command === c).map((call) => call.args), command);
}

// Keeps a screenshot for a person to look at when NOOKLING_SCREENSHOTS names a folder.
export async function keepScreenshot(page, name) {
  const folder = process.env.NOOKLING_SCREENSHOTS;
  if (!folder) return;
  await page.screenshot({ path: join(folder, `${name}.png`), fullPage: true });
}

export const PET_WINDOW = { width: 240, height: 250 };

// Opens the pet window's page at the window's own size, inside the stand-in shell.
export function openPet(pages, shell = {}) {
  return openView(pages, { view: "pet", viewport: PET_WINDOW, shell, ready: ".pet-window" });
}

// Opens one block of the harness page with a fake bridge holding `snapshot`. The page's local
// storage is first emptied and then given `storage` (key to text), before the block loads.
export async function openBlock(harness, block, snapshot, storage = {}) {
  const page = await harness.context.newPage();
  await page.setViewportSize(PANEL_SIZE);
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(`${harness.origin}/index.html`, { waitUntil: "load" });
  await page.evaluate((entries) => {
    localStorage.clear();
    for (const [key, text] of entries) localStorage.setItem(key, text);
  }, Object.entries(storage));
  await page.addInitScript(installFakeBridge, { snapshot, nativeInfo: { ...DEFAULT_NATIVE_INFO, server: snapshot.server } });
  await page.goto(`${harness.origin}/index.html?block=${block}`, { waitUntil: "load" });
  return { page, problems };
}

export const deliverSnapshot = (page, snapshot) => deliver(page, "snapshot", snapshot);

// The snapshot of a connected, paired session with a service that offers the shared room,
// with `extra` on top.
export function pairedSnapshot(extra = {}) {
  return {
    connected: true,
    dnd: false,
    receive: true,
    server: "http://127.0.0.1:4318",
    paired: { id: "pair-1", peerId: "peer-1" },
    room: roomRecord(),
    actions: [],
    receipts: {},
    receiptOrder: [],
    ...extra,
  };
}

// For a test file: builds and opens the block page (`harness`) and/or the application (`app`)
// before its tests and closes them after. The returned object holds them once opened.
export function pagesForTests({ harness = false, app = false }) {
  const opened = {};
  before(async () => {
    if (harness) opened.harness = await openHarness();
    if (app) opened.app = await openApp();
  });
  after(async () => {
    await opened.harness?.close();
    await opened.app?.close();
  });
  return opened;
}

// For `page.waitForFunction`: the element of the id `id` has been scrolled to the top of the view,
// or as near to it as the end of the page lets it come, and the page did scroll.
export function scrolledToTop(id) {
  const top = document.getElementById(id)?.getBoundingClientRect().top;
  if (top === undefined || window.scrollY === 0) return false;
  const atEnd = window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1;
  return Math.abs(top) < 2 || (atEnd && top >= 0 && top < window.innerHeight / 2);
}

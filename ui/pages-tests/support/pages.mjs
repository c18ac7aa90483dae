// What the page tests share: building a page with Vite, serving it from 127.0.0.1 and opening
// it in Debian's Chromium.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";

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

// Builds the test-only block page (pages-tests/harness), serves it and opens a browser: the
// place where a block is tried on its own, outside the panel that will hold it.
export async function openHarness() {
  const work = mkdtempSync(join(tmpdir(), "nookling-blocks-"));
  const dist = join(work, "dist");
  await build({
    root: join(uiDir, "pages-tests", "harness"),
    configFile: false,
    logLevel: "warn",
    build: { outDir: dist, emptyOutDir: true, assetsInlineLimit: 0 },
  });
  const server = await serve(dist);
  const context = await launchChromium(join(work, "profile"));
  return {
    origin: server.origin,
    context,
    async close() {
      await context.close();
      await server.close();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

// Installed before any page script runs: the desktop shell's bridge as a fake that answers
// get_snapshot with the given snapshot, records every relayed command in `__harness.relayed`,
// rejects relays while `__harness.relayError` is set, and delivers events with `__harness.deliver`.
function installFakeBridge(snapshot) {
  const listeners = new Map();
  const harness = {
    snapshot,
    relayed: [],
    relayError: undefined,
    deliver(event, payload) {
      if (event === "snapshot") harness.snapshot = payload;
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
  };
  window.__harness = harness;
  window.__nookling = {
    async invoke(command, args = {}) {
      if (command === "get_snapshot") return harness.snapshot;
      if (command === "native_info") return { hidden: false, interactive: false, opacity: 1, profile: "default", server: harness.snapshot.server };
      if (command === "relay") {
        harness.relayed.push(args.command);
        if (harness.relayError !== undefined) throw harness.relayError;
        return null;
      }
      throw `Command ${command} not found`;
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

// Opens one block of the harness page with a fake bridge holding `snapshot`. The page's local
// storage is first emptied and then given `storage` (key to text), before the block loads.
export async function openBlock(harness, block, snapshot, storage = {}) {
  const page = await harness.context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(`${harness.origin}/index.html`, { waitUntil: "load" });
  await page.evaluate((entries) => {
    localStorage.clear();
    for (const [key, text] of entries) localStorage.setItem(key, text);
  }, Object.entries(storage));
  await page.addInitScript(installFakeBridge, snapshot);
  await page.goto(`${harness.origin}/index.html?block=${block}`, { waitUntil: "load" });
  return { page, problems };
}

export const relayed = (page) => page.evaluate(() => window.__harness.relayed);
// Delivers a snapshot as the native side would and waits until the page has drawn it.
export const deliverSnapshot = (page, snapshot) =>
  page.evaluate(async (s) => {
    window.__harness.deliver("snapshot", s);
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  }, snapshot);

// The snapshot of a connected, paired session, with `extra` on top.
export function pairedSnapshot(extra = {}) {
  return {
    connected: true,
    dnd: false,
    receive: true,
    server: "http://127.0.0.1:4318",
    paired: { id: "pair-1", peerId: "peer-1" },
    actions: [],
    receipts: {},
    receiptOrder: [],
    ...extra,
  };
}

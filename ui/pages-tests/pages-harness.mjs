// Shared by the page tests (run one file at a time: Vite allows one build per project at once):
// builds the web application, serves it from 127.0.0.1 and
// opens it in Debian's Chromium. `openPanel` can install a stand-in for the desktop shell's
// bridge before any page script runs, so the panel behaves as it does inside the program.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const uiDir = fileURLToPath(new URL("..", import.meta.url));
const CHROMIUM = "/usr/bin/chromium";
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };

export async function startPages() {
  const work = mkdtempSync(join(tmpdir(), "nookling-pages-"));
  const dist = join(work, "dist");
  execFileSync(join(uiDir, "node_modules", ".bin", "vite"), ["build", "--outDir", dist, "--emptyOutDir", "--logLevel", "warn"], {
    cwd: uiDir,
    stdio: "inherit",
  });

  const server = createServer((request, response) => {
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
  const origin = `http://127.0.0.1:${server.address().port}`;

  const context = await chromium.launchPersistentContext(join(work, "profile"), {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 570, height: 770 },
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

  return {
    work,
    dist,
    origin,
    context,
    async stop() {
      await context.close();
      await new Promise((resolve) => server.close(resolve));
      rmSync(work, { recursive: true, force: true });
    },
  };
}

// The stand-in bridge, run in the page before its scripts. It records every call, answers
// `native_info` and `get_snapshot` from `setup`, fails the commands named in `setup.failing`
// with their text, and lets the test deliver events as the native side would.
function installBridge(setup) {
  const listeners = new Map();
  const fake = {
    calls: [],
    snapshot: setup.snapshot ?? null,
    nativeInfo: setup.nativeInfo,
    failing: setup.failing ?? {},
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

// Opens the panel. With `shell` set, the stand-in bridge is installed first; its options are
// { snapshot, nativeInfo, failing }.
export async function openPanel(pages, { shell, query = "", viewport } = {}) {
  const page = await pages.context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page: ${error.message}`));
  // Pages share one browser profile: start each from empty storage so no draft leaks between tests.
  await page.addInitScript(() => localStorage.clear());
  if (shell) await page.addInitScript(installBridge, { nativeInfo: DEFAULT_NATIVE_INFO, ...shell });
  await page.goto(`${pages.origin}/index.html?view=panel${query}`, { waitUntil: "load" });
  await page.locator("main.panel").waitFor();
  return { page, problems };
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
export async function openPet(pages, shell = {}) {
  const page = await pages.context.newPage();
  await page.setViewportSize(PET_WINDOW);
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page: ${error.message}`));
  await page.addInitScript(installBridge, { nativeInfo: DEFAULT_NATIVE_INFO, ...shell });
  await page.goto(`${pages.origin}/index.html?view=pet`, { waitUntil: "load" });
  await page.locator(".pet-window").waitFor();
  return { page, problems };
}

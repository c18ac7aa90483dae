// One program instance under WebKitWebDriver: the driver on a free loopback port starts the
// program with its automation option (which the driver does not add by itself) and a profile;
// the instance's three pages (manager, panel, pet) are the session's windows, found by the
// `view` of their page.
import { spawn } from "node:child_process";
import { createWriteStream } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
import net from "node:net";
import path from "node:path";

import { Session, SESSION_GONE, waitFor, WebDriverError } from "./client.mjs";
import { alive } from "./processes.mjs";
import { geometry, isViewable, keyIn, moveWindow, windowOf } from "./x11.mjs";
import { world } from "./world.mjs";

const START_LIMIT_MS = 60_000;
// The update bar's status before its first check has answered.
const UNSETTLED_UPDATE_STATUS = ["应用更新", "正在检查更新…"];
// Where a program started by WebKitWebDriver serves automation (set by the driver).
const INSPECTOR_SERVER = "WEBKIT_INSPECTOR_SERVER";

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// `args`: further driver options, such as --target for a program that is already running.
async function startDriver(logFile, args = []) {
  const port = await freePort();
  const log = createWriteStream(logFile, { flags: "a" });
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1", ...args], { stdio: ["ignore", "pipe", "pipe"] });
  driver.stdout.pipe(log);
  driver.stderr.pipe(log);
  const base = `http://127.0.0.1:${port}`;
  await waitFor("WebKitWebDriver to listen", async () => {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended with status ${driver.exitCode}`);
    const status = await (await fetch(`${base}/status`)).json();
    return status.value?.ready;
  }, START_LIMIT_MS);
  return { driver, base };
}

// The process the driver started: its child running the program.
async function childRunning(parentPid, binary) {
  const wanted = path.resolve(binary);
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => "");
    const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (ppid !== parentPid) continue;
    const argv0 = (await readFile(`/proc/${entry}/cmdline`, "utf8").catch(() => "")).split("\0")[0];
    if (path.resolve(argv0) === wanted) return Number(entry);
  }
  return undefined;
}

export class Instance {
  constructor(profile, driver, session, pid) {
    this.profile = profile;
    this.driver = driver;
    this.session = session;
    this.pid = pid;
    this.handles = new Map();  // view -> window handle
    this.current = undefined;
  }

  // Starts the program for `profile` under a driver of its own and waits for its three pages.
  // The driver drops the session when a page's web process dies, and on a loaded machine with
  // software rendering one now and then does while the pages start (a fault of the web engine,
  // seen in the kernel log, not of the program, which reloads the page): such a start is said on
  // stderr and tried once more.
  static async start(profile, options = {}) {
    try {
      return await Instance.startOnce(profile, options);
    } catch (error) {
      if (!(error instanceof WebDriverError && error.error === SESSION_GONE)) throw error;
      console.error(`# ${profile}: the driver dropped the session while the pages started (${error.message}); starting again`);
      return Instance.startOnce(profile, options);
    }
  }

  static async startOnce(profile, { binary = world.nookling, args = [] }) {
    const { driver, base } = await startDriver(path.join(world.work, `webdriver-${profile}.log`));
    let session;
    let pid;
    try {
      session = await Session.create(base, {
        "webkitgtk:browserOptions": { binary, args: ["--automation", "--profile", profile, ...args] },
      });
      pid = await waitFor(`the ${profile} program's process`, () => childRunning(driver.pid, binary));
      const instance = new Instance(profile, driver, session, pid);
      await instance.findPages();
      await instance.updateBarSettled();
      return instance;
    } catch (error) {
      // A program whose pages never came (or whose session the driver dropped) would outlive its
      // driver and keep the script waiting on the pipes it shares with it.
      await session?.delete().catch(() => {});
      pid ??= await childRunning(driver.pid, binary).catch(() => undefined);
      if (pid !== undefined && alive(pid)) process.kill(pid, "SIGKILL");
      driver.kill();
      throw error;
    }
  }

  // A new driver and session for the program already running as `pid` (one that started again
  // in place of its process, whose first driver lost it): the driver connects to the automation
  // server the program opened at the address its first driver gave it.
  static async attach(profile, pid) {
    const environment = (await readFile(`/proc/${pid}/environ`, "utf8")).split("\0");
    const address = environment.find((entry) => entry.startsWith(`${INSPECTOR_SERVER}=`))?.slice(INSPECTOR_SERVER.length + 1);
    if (!address) throw new Error(`the process ${pid} has no ${INSPECTOR_SERVER}: it was not started by WebKitWebDriver`);
    const { driver, base } = await startDriver(path.join(world.work, `webdriver-${profile}-attached.log`), [`--target=${address}`]);
    const attached = waitFor(`a session with the running ${profile} program`, () => Session.create(base, {}), START_LIMIT_MS)
      .then(async (session) => {
        const instance = new Instance(profile, driver, session, pid);
        await instance.findPages();
        await instance.updateBarSettled();
        return instance;
      });
    return attached.catch((error) => {
      driver.kill();
      throw error;
    });
  }

  async findPages() {
    await waitFor(`the ${this.profile} pages`, async () => {
      for (const handle of await this.session.windowHandles()) {
        await this.session.switchTo(handle);
        const view = new URL(await this.session.url()).searchParams.get("view");
        if (view) this.handles.set(view, handle);
      }
      this.current = undefined;
      return ["manager", "panel", "pet"].every((view) => this.handles.has(view));
    }, START_LIMIT_MS);
  }

  // Waits until the panel's first automatic update check has answered. Its answer adds a line
  // to the update bar above the panel's column and moves everything below it; a click that
  // lands in that moment hits whatever moved under it, as it would for a user.
  async updateBarSettled() {
    const panel = await this.panel();
    await waitFor(`the ${this.profile} update bar to settle`, async () => {
      const [auto, status] = await panel.execute(
        "const box = document.querySelector('.app-updater .update-auto input');" +
          "const status = document.querySelector('.app-updater .update-status');" +
          "return [box ? box.checked : null, status ? status.textContent : null];",
        [],
      );
      if (status === null) return false;
      return !auto || !UNSETTLED_UPDATE_STATUS.includes(status);
    }, START_LIMIT_MS);
  }

  // The session, switched to the window whose page has this view.
  async page(view) {
    if (this.current !== view) {
      const handle = this.handles.get(view);
      if (!handle) throw new Error(`${this.profile} has no window for the view "${view}"`);
      await this.session.switchTo(handle);
      this.current = view;
    }
    return this.session;
  }

  panel() { return this.page("panel"); }
  pet() { return this.page("pet"); }

  // Moves the panel to `x` on the top edge and the pet under it, once both are shown: two
  // instances on one screen without a window manager would otherwise cover each other, and a
  // covered page draws no frames.
  async placeAt(x) {
    for (const label of ["panel", "pet"]) {
      const id = await this.xWindow(label);
      await waitFor(`the ${this.profile} ${label} window to be shown`, () => isViewable(id), START_LIMIT_MS);
    }
    const panel = await this.xWindow("panel");
    await moveWindow(panel, x, 0);
    const { height } = await geometry(panel);
    await moveWindow(await this.xWindow("pet"), x + 40, height + 10);
  }

  // The X window of a page, by its window label.
  xWindow(label) {
    return waitFor(`the ${this.profile} ${label} window`, () => windowOf(label, this.pid));
  }

  // Quits as a user does (Ctrl+Q in the panel) and waits for the process to end; returns true
  // when it ended by itself. The driver goes with it.
  async quit() {
    let ended = false;
    try {
      await keyIn(await this.xWindow("panel"), "ctrl+q");
      ended = await waitFor(`${this.profile} to end after Ctrl+Q`, () => !alive(this.pid), 30_000).catch(() => false);
    } finally {
      await this.stop();
    }
    return ended;
  }

  // Ends the program and the driver, whatever state they are in.
  async stop() {
    await this.session.delete().catch(() => {});
    if (alive(this.pid)) process.kill(this.pid, "SIGTERM");
    await waitFor(`${this.profile} to end`, () => !alive(this.pid), 10_000).catch(() => process.kill(this.pid, "SIGKILL"));
    this.driver.kill();
  }
}

// The panel's restart on one instance: the program starts again in place of its process (same
// process id, same arguments, so the same profile), logs in to the relay anew and shows its
// panel again.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, test } from "node:test";

import { waitFor } from "./webdriver/client.mjs";
import { Instance } from "./webdriver/instance.mjs";
import { relayLines, world } from "./webdriver/world.mjs";
import { isViewable, windowOf } from "./webdriver/x11.mjs";

let a;
before(async () => { a = await Instance.start("qa-a"); });
after(async () => { await a?.stop(); });

const logins = async () => (await relayLines()).filter((line) => line.includes(`login device=${world.devices["qa-a"]}`)).length;

test("a restart from the panel starts the program again with the same arguments", async () => {
  const panel = await a.panel();
  const arguments_ = await readFile(`/proc/${a.pid}/cmdline`, "utf8");
  // A new program image gets a new auxiliary vector (its random bytes and addresses).
  const image = await readFile(`/proc/${a.pid}/auxv`);
  const loggedIn = await waitFor("the first login", async () => ((await logins()) > 0 ? logins() : undefined));
  // Called a moment later, once the driver has its answer; it never answers when it succeeds:
  // the page goes with the process image.
  await panel.execute(`setTimeout(() => window.__nookling.invoke("plugin:process|restart"), 500);`);
  await waitFor("a new program image in the process", async () => !image.equals(await readFile(`/proc/${a.pid}/auxv`)), 60_000);
  await waitFor("the restarted program's login", async () => (await logins()) > loggedIn, 60_000);
  assert.equal(await readFile(`/proc/${a.pid}/cmdline`, "utf8"), arguments_);
  const shown = await waitFor("the restarted program's panel", async () => {
    const id = await windowOf("panel", a.pid);
    return id !== undefined && (await isViewable(id)) ? id : undefined;
  }, 60_000);
  assert.ok(shown);
});

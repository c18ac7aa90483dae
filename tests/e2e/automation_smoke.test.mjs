// The automation road itself, on one instance: WebKitWebDriver starts the program with its
// automation option, the three pages are the session's windows, the panel's text can be read and
// a click reaches its page as real input, the pet window can be read and photographed, emoji
// come out in colour.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import { after, before, test } from "node:test";

import { Instance } from "./webdriver/instance.mjs";
import { shotPath } from "./webdriver/world.mjs";
import { colouredPixels } from "./webdriver/x11.mjs";

let a;
before(async () => { a = await Instance.start("qa-a"); });
after(async () => { await a?.stop(); });

test("the session lists the program's three pages and reports the program as its browser", async () => {
  assert.deepEqual([...a.handles.keys()].sort(), ["manager", "panel", "pet"]);
  assert.equal(a.session.capabilities.browserName, "nookling");
});

test("the panel's text can be read once the session is connected", async () => {
  const panel = await a.panel();
  assert.equal(await panel.title(), "Nookling");
  await panel.waitForText("#peer-status", "还没有配对");
  await writeFile(shotPath("smoke-panel"), await panel.screenshot());
});

test("a click on the panel reaches its page as the user's own input", async () => {
  const panel = await a.panel();
  await panel.execute(`
    window.__clicks = [];
    document.addEventListener("click", (e) => window.__clicks.push({ trusted: e.isTrusted, target: e.target.id }), true);
  `);
  await panel.click("#settings-toggle");
  assert.equal(await panel.text("#settings-heading"), "桌宠与连接设置");
  assert.deepEqual(await panel.execute("return window.__clicks"), [{ trusted: true, target: "settings-toggle" }]);
});

test("the pet window's page can be read and photographed", async () => {
  const pet = await a.pet();
  const rendered = await pet.execute("return document.getElementById('root').childElementCount");
  assert.ok(rendered > 0, "the pet view rendered nothing");
  assert.equal(await pet.execute("return document.body.className"), "pet-page");
  const picture = await pet.screenshot();
  assert.equal(picture.subarray(1, 4).toString(), "PNG");
  await writeFile(shotPath("smoke-pet"), picture);
});

test("the web engine draws emoji in colour with the pages' fonts, and text in the text colour", async () => {
  const panel = await a.panel();
  await panel.execute(`
    const probe = document.createElement("div");
    probe.style.cssText = "position:fixed;left:0;top:0;z-index:2147483647;background:#fffaf3;color:#604c47;font-size:32px";
    for (const [id, text] of [["emoji-probe", "🍲 ❤️ 🌶️ 🐱 😊"], ["text-probe", "今天 ⚙ ✉ ♥ 123"]]) {
      const line = document.createElement("div");
      line.id = id;
      line.textContent = text;
      probe.append(line);
    }
    document.body.append(probe);`);
  const coloured = {};
  for (const id of ["emoji-probe", "text-probe"]) {
    const file = shotPath(`smoke-${id}`);
    await writeFile(file, await panel.elementScreenshot(await panel.find(`#${id}`)));
    coloured[id] = await colouredPixels(file);
  }
  // Five emoji of 32 px: a few hundred coloured pixels each.
  assert.ok(coloured["emoji-probe"] > 500, `emoji in colour: ${coloured["emoji-probe"]} coloured pixels`);
  assert.equal(coloured["text-probe"], 0);
});

test("Ctrl+Q in the panel still ends the program", async () => {
  assert.equal(await a.quit(), true);
  a = undefined;
});

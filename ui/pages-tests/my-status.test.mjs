// The status editor in Chromium: the duration menu, what "保存角色与状态" sends, and saving that
// ends with the first snapshot after the request even when it repeats the same error.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { deliverSnapshot, openBlock, openHarness, pairedSnapshot, relayed } from "./support/pages.mjs";

const profile = { avatar: "cloud", nickname: "小满", color: "sage", mood: "normal", activity: "free", expires: 0, updated: 5 };
let harness;

before(async () => {
  harness = await openHarness();
});
after(async () => {
  await harness?.close();
});

async function openEditor(extra = {}) {
  const opened = await openBlock(harness, "my-status-editor", pairedSnapshot({ profile, ...extra }));
  await opened.page.getByRole("button", { name: "切换角色 / 更新状态" }).click();
  return opened;
}

test("each duration is offered and sent in minutes, 1 小时 by default", async () => {
  const { page, problems } = await openEditor();
  const menu = page.getByRole("combobox", { name: "状态有效期" });
  assert.equal(await menu.inputValue(), "60");
  assert.deepEqual(await menu.locator("option").allTextContents(), ["30 分钟", "1 小时", "2 小时", "8 小时"]);
  const save = page.locator("button.primary");
  for (const [label, minutes] of [["30 分钟", 30], ["2 小时", 120], ["8 小时", 480], ["1 小时", 60]]) {
    await menu.selectOption({ label });
    await save.click();
    // Outside a real session no snapshot follows; a fresh one ends saving.
    await deliverSnapshot(page, pairedSnapshot({ profile }));
    await page.getByRole("button", { name: "保存角色与状态" }).waitFor();
    const sent = (await relayed(page)).at(-1);
    assert.deepEqual(sent, {
      op: "profile.set",
      profile: { avatar: "cloud", nickname: "小满", color: "sage", mood: "normal", activity: "free" },
      duration: minutes,
    });
  }
  await page.close();
  assert.deepEqual(problems, []);
});

test("saving outlasts an unrelated publish, ends on a published error even with the same text; a stored status closes the editor", async () => {
  const { page, problems } = await openEditor({ error: "对方暂时无法接收" });
  await page.getByRole("button", { name: /低落/ }).click();
  await page.locator("button.primary").click();
  await page.getByRole("button", { name: "正在分享…" }).waitFor();
  await deliverSnapshot(page, pairedSnapshot({ profile, peerOnline: true }));
  assert.equal(await page.getByRole("button", { name: "正在分享…" }).isDisabled(), true, "an unrelated publish is no outcome");
  await deliverSnapshot(page, pairedSnapshot({ profile, error: "对方暂时无法接收" }));
  await page.getByRole("button", { name: "保存角色与状态" }).waitFor();
  assert.equal(await page.getByRole("button", { name: "收起" }).count(), 1, "the editor stays open with its draft");
  assert.equal(await page.getByRole("button", { name: /低落/ }).getAttribute("aria-pressed"), "true");

  await page.locator("button.primary").click();
  await deliverSnapshot(page, pairedSnapshot({ profile: { ...profile, mood: "sad", updated: 6 } }));
  await page.getByRole("button", { name: "切换角色 / 更新状态" }).waitFor();
  assert.match(await page.locator(".my-live-preview").innerText(), /小满 · 奶油云朵 · 低落 · 有空/);
  await page.close();
  assert.deepEqual(problems, []);
});

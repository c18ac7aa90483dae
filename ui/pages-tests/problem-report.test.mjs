// The problem report and the panel's error relay in Chromium, against a fake bridge.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deliver, deliverSnapshot, openBlock, openPanel, pagesForTests, pairedSnapshot, relayed } from "./support/pages.mjs";

const TRACE = "5f0c6a52-8a1d-4b8e-9c4e-2d7f3b1a9e60";
const pages = pagesForTests({ harness: true, app: true });

test("a problem number is asked for with the chosen category and the last refusal's trace, and shown", async () => {
  const { page, problems } = await openBlock(pages.harness, "problem-report", pairedSnapshot({ traceId: TRACE }));
  await page.getByRole("combobox", { name: "问题类型" }).selectOption({ label: "纸条 / 互动" });
  await page.getByRole("button", { name: "生成问题编号" }).click();
  assert.deepEqual(await relayed(page), [{ op: "diagnostic.report", category: "message", traceId: TRACE }]);

  await deliverSnapshot(page, pairedSnapshot({ traceId: TRACE, ticket: "NK-7Q2D", notice: "问题编号已生成，请连同问题描述发给群主" }));
  const ticket = page.locator(".diagnostics .notice strong.selectable");
  assert.equal(await ticket.textContent(), "NK-7Q2D");
  assert.equal(await ticket.evaluate((el) => getComputedStyle(el).userSelect), "text");
  assert.match(await page.locator(".diagnostics .notice").innerText(), /^问题编号：NK-7Q2D\n请把编号、问题描述和发生时间发给群主。$/);
  assert.deepEqual(problems, []);
  await page.close();
});

test("offline, no number can be asked for but the local log can be exported", async () => {
  const { page } = await openBlock(pages.harness, "problem-report", pairedSnapshot({ connected: false }));
  assert.equal(await page.getByRole("button", { name: "生成问题编号" }).isDisabled(), true);
  await page.getByRole("button", { name: "导出本地诊断" }).click();
  assert.deepEqual(await relayed(page), [{ op: "native.diagnostics" }]);
  await page.close();
});

test("a refused hand-over neither breaks the block nor loops through the error relay", async () => {
  const { page } = await openBlock(pages.harness, "problem-report", pairedSnapshot());
  await page.evaluate(() => (window.__fake.failing.relay = "此窗口无权限"));
  for (let i = 0; i < 5; i++) await page.getByRole("button", { name: "导出本地诊断" }).click();
  // A script error that repeats on a timer is passed on once.
  await page.evaluate(() => {
    let n = 0;
    const timer = setInterval(() => {
      if (++n === 20) clearInterval(timer);
      throw new Error("repeating");
    }, 5);
  });
  await page.waitForTimeout(300);
  const commands = await relayed(page);
  assert.deepEqual(
    commands.filter((c) => c.op === "native.diagnostics"),
    Array.from({ length: 5 }, () => ({ op: "native.diagnostics" })),
  );
  assert.deepEqual(
    commands.filter((c) => c.op === "ui.client.error"),
    [
      { op: "ui.client.error", code: "UNHANDLED_REJECTION" },
      { op: "ui.client.error", code: "CLIENT_ERROR" },
    ],
  );
  assert.equal(await page.getByRole("button", { name: "导出本地诊断" }).isEnabled(), true);
  await page.close();
});

test("in the panel's settings the report comes first; a refused report shows as the panel's error and a later one replaces the ticket", async () => {
  const { page, problems } = await openPanel(pages.app, { shell: { snapshot: pairedSnapshot({ ticket: "NK-0001" }) } });
  await page.getByRole("button", { name: "设置" }).click();
  const settings = page.locator(".card.settings");
  assert.equal(await settings.locator(":scope > *").first().getAttribute("class"), "diagnostics");
  assert.equal(await settings.locator(".diagnostics strong.selectable").textContent(), "NK-0001");

  await page.getByRole("button", { name: "生成问题编号" }).click();
  assert.deepEqual(await relayed(page), [{ op: "diagnostic.report", category: "other" }]);
  await deliver(page, "snapshot", pairedSnapshot({ ticket: "NK-0001", error: "操作太频繁，请稍后再试" }));
  assert.equal(await page.getByRole("alert").textContent(), "操作太频繁，请稍后再试");
  assert.equal(await settings.locator(".diagnostics strong.selectable").textContent(), "NK-0001");

  await deliver(page, "snapshot", pairedSnapshot({ ticket: "NK-0002", notice: "问题编号已生成，请连同问题描述发给群主" }));
  assert.equal(await page.getByRole("alert").count(), 0);
  assert.equal(await settings.locator(".diagnostics strong.selectable").textContent(), "NK-0002");
  assert.deepEqual(problems, []);
  await page.close();
});

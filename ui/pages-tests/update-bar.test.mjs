// The update bar at the top of the panel, inside a stand-in shell whose updater answers as the
// test says: a check, the download with its progress events, the install and the restart.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { deliver, keepScreenshot, nativeCalls, openPanel, pagesForTests } from "./support/pages.mjs";

const pages = pagesForTests({ app: true });

const site = JSON.parse(readFileSync(new URL("../../config/shared/update-site.json", import.meta.url), "utf8"));
const RID = 7;
const PACKAGE = `https://${site.host}/downloads/updates/nookling-0.9.0-x86_64.tar.gz`;
const MiB = 1_048_576;

function update(extra = {}, url = PACKAGE) {
  return {
    rid: RID,
    currentVersion: "0.8.4",
    version: "0.9.0",
    date: null,
    body: "更顺滑的散步动画\n修复了信件偶尔重复的问题",
    rawJson: { version: "0.9.0", platforms: { "linux-x86_64-tar": { url, signature: "c2ln" } } },
    canInstall: true,
    downloadPage: site.downloadPage,
    ...extra,
  };
}

// The panel with the updater answering `answers` and holding the download and the install
// until the test settles them; automatic mode as `auto` says.
function openBar({ auto = "off", answers = {}, failing = {} } = {}) {
  return openPanel(pages.app, {
    storage: { "pet-auto-update": auto },
    shell: {
      snapshot: { connected: true, server: "http://127.0.0.1:4318", actions: [], receipts: {}, receiptOrder: [] },
      answers: { "plugin:app|version": "0.8.4", "plugin:updater|check": update(), ...answers },
      holding: ["plugin:updater|download", "plugin:updater|install"],
      failing,
    },
  });
}

const settle = (page, command, outcome) =>
  page.evaluate(([c, o]) => window.__fake.settle(c, o), [command, outcome]);
const progressEvent = (page, event, data) => deliver(page, "updater-download", { rid: RID, event, data });
const status = (page) => page.locator(".app-updater [role=status]");

async function expectStatus(page, text) {
  await page.locator(".app-updater [role=status]", { hasText: text }).waitFor();
  assert.equal(await status(page).textContent(), text);
}

test("main road: a found update is downloaded with its progress, verified, installed and restarted", async () => {
  const { page, problems } = await openBar();
  const bar = page.getByRole("complementary", { name: "应用更新" });
  await bar.getByText("版本 0.8.4").waitFor();
  assert.equal(await status(page).textContent(), "应用更新");
  // The bar stands above the panel's column.
  const [barBox, mainBox] = [await bar.boundingBox(), await page.locator("main.panel").boundingBox()];
  assert.ok(barBox.y + barBox.height <= mainBox.y, "the bar is above the panel");
  await keepScreenshot(page, "update-bar-idle");

  await page.getByRole("button", { name: "检查更新" }).click();
  await expectStatus(page, "发现新版本 0.9.0");
  assert.match(await bar.getAttribute("class"), /has-update/);
  await bar.getByText("更新设置与本次更新内容").click();
  assert.equal(await bar.locator(".update-notes").innerText(), "更顺滑的散步动画\n修复了信件偶尔重复的问题");
  await keepScreenshot(page, "update-bar-available");

  await page.getByRole("button", { name: "下载更新" }).click();
  await expectStatus(page, "正在下载 0.9.0…");
  await progressEvent(page, "Started", { contentLength: 20 * MiB });
  await progressEvent(page, "Progress", { chunkLength: 5 * MiB });
  await progressEvent(page, "Progress", { chunkLength: 3 * MiB });
  const progress = page.getByRole("progressbar", { name: "更新下载进度" });
  assert.equal(await progress.getAttribute("value"), String(8 * MiB));
  assert.equal(await progress.getAttribute("max"), String(20 * MiB));
  await bar.getByText("已下载 8.0 MB / 20.0 MB · 下载后校验签名").waitFor();
  await keepScreenshot(page, "update-bar-downloading");

  await progressEvent(page, "Finished");
  await settle(page, "plugin:updater|download", { value: null });
  await expectStatus(page, "0.9.0 已下载，等待安装");
  await bar.getByText("更新已校验。选择方便的时候安装，重启后继续陪伴。").waitFor();
  await keepScreenshot(page, "update-bar-ready");

  await page.getByRole("button", { name: "安装并重启" }).click();
  await expectStatus(page, "正在安装，请稍候…");
  await settle(page, "plugin:updater|install", { value: null });
  await page.waitForFunction(() => window.__fake.calls.some((c) => c.command === "plugin:process|restart"));

  assert.deepEqual(await nativeCalls(page, "plugin:updater|check"), [{ timeout: 20_000 }]);
  assert.deepEqual(await nativeCalls(page, "plugin:updater|download"), [{ rid: RID, timeout: 300_000 }]);
  assert.deepEqual(await nativeCalls(page, "plugin:updater|install"), [{ rid: RID }]);
  assert.deepEqual(problems, []);
  await page.close();
});

test("automatic mode checks shortly after start and downloads at once; an unknown size shows an open bar", async () => {
  const { page } = await openBar({ auto: "on" });
  await expectStatus(page, "正在下载 0.9.0…");
  await progressEvent(page, "Started", { contentLength: null });
  await progressEvent(page, "Progress", { chunkLength: 1.5 * MiB });
  const progress = page.getByRole("progressbar", { name: "更新下载进度" });
  assert.equal(await progress.getAttribute("value"), null);
  await page.getByText("已下载 1.5 MB · 下载后校验签名").waitFor();
  await keepScreenshot(page, "update-bar-downloading-unknown-size");

  await settle(page, "plugin:updater|download", { error: "update signature rejected: key id differs" });
  await expectStatus(page, "更新暂未完成");
  assert.equal(await page.getByRole("alert").textContent(), "更新下载或签名校验未完成，请重试。当前版本仍可继续使用。");
  await keepScreenshot(page, "update-bar-download-failed");
  await page.close();
});

test("a failed or untrusted check shows the check's message and releases the update", async () => {
  for (const setup of [
    { failing: { "plugin:updater|check": "update check failed: timed out" } },
    { answers: { "plugin:updater|check": update({}, PACKAGE.replace("/downloads/updates/", "/elsewhere/")) } },
    { answers: { "plugin:updater|check": update({}, `${PACKAGE}?mirror=1`) } },
  ]) {
    const { page } = await openBar(setup);
    await page.getByRole("button", { name: "检查更新" }).click();
    await expectStatus(page, "更新暂未完成");
    assert.equal(await page.getByRole("alert").textContent(), "暂时无法检查更新，请检查网络后重试。");
    assert.equal(await page.getByRole("button", { name: "检查更新" }).isEnabled(), true);
    if (setup.answers) assert.deepEqual(await nativeCalls(page, "plugin:resources|close"), [{ rid: RID }]);
    await page.close();
  }
});

// The bar after the automatic check has downloaded the update.
async function openReadyBar() {
  const opened = await openBar({ auto: "on" });
  await expectStatus(opened.page, "正在下载 0.9.0…");
  await settle(opened.page, "plugin:updater|download", { value: null });
  await expectStatus(opened.page, "0.9.0 已下载，等待安装");
  return opened;
}

test("a failed install asks to download again; an install whose restart failed asks for a restart", async () => {
  const failed = await openReadyBar();
  await failed.page.getByRole("button", { name: "安装并重启" }).click();
  await settle(failed.page, "plugin:updater|install", { error: "update install failed: no space left" });
  assert.equal(await failed.page.getByRole("alert").textContent(), "安装未完成，请重试下载，或从官网安装最新版。");
  await keepScreenshot(failed.page, "update-bar-install-failed");
  await failed.page.close();

  const { page } = await openReadyBar();
  await page.getByRole("button", { name: "安装并重启" }).click();
  await settle(page, "plugin:updater|install", { error: "更新已安装，重新启动程序后生效。" });
  await expectStatus(page, "0.9.0 已安装，等待重新启动");
  await page.getByText("更新已安装，重新启动程序后生效。").waitFor();
  assert.equal(await page.getByRole("alert").count(), 0);
  await keepScreenshot(page, "update-bar-installed");
  await page.getByRole("button", { name: "重新启动" }).click();
  await page.waitForFunction(() => window.__fake.calls.some((c) => c.command === "plugin:process|restart"));
  await page.close();
});

test("a system-wide install is sent to the download page, opened outside the panel", async () => {
  const { page } = await openBar({ auto: "on", answers: { "plugin:updater|check": update({ canInstall: false }) } });
  await expectStatus(page, "发现新版本 0.9.0");
  const offer = page.locator(".update-managed");
  assert.equal(
    await offer.textContent(),
    "当前安装由系统管理，无法在应用内更新。请从官网下载安装最新版本。 官网下载安装包",
  );
  const link = offer.getByRole("link", { name: "官网下载安装包" });
  assert.equal(await link.getAttribute("href"), site.downloadPage);
  assert.equal(await link.getAttribute("target"), "_blank");
  assert.equal(await link.getAttribute("rel"), "noreferrer");
  assert.deepEqual(await nativeCalls(page, "plugin:updater|download"), []);
  await keepScreenshot(page, "update-bar-system-install");
  await page.close();
});

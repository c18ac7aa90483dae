// The weather fold in Chromium: picking a city by hand and sharing its weather, or not.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deliverSnapshot, openBlock, pagesForTests, pairedSnapshot, relayed } from "./support/pages.mjs";

const pages = pagesForTests({ harness: true });

const place = (cityId, weather, extra = {}) => ({ cityId, weather, distance: false, ...extra });

async function openFold(snapshot) {
  const opened = await openBlock(pages.harness, "weather-share", snapshot);
  await opened.page.getByText("让小家伙知道我的城市天气").click();
  return opened;
}

test("the fold sends place.set with the city's weather, without it, and with no city", async () => {
  const { page, problems } = await openFold(pairedSnapshot());
  const cityMenu = page.getByRole("combobox");
  const share = page.getByRole("checkbox", { name: "允许向TA分享城市天气" });
  const save = page.getByRole("button", { name: "保存天气分享" });
  assert.equal(await share.isDisabled(), true, "nothing to share before a city is chosen");

  await cityMenu.selectOption({ label: "杭州" });
  await share.check();
  await save.click();
  await cityMenu.selectOption({ label: "成都" });
  await share.uncheck();
  await save.click();
  await cityMenu.selectOption({ label: "西安" });
  await share.check();
  await cityMenu.selectOption({ label: "不分享" });
  assert.equal(await share.isDisabled(), true);
  await save.click();

  assert.deepEqual(await relayed(page), [
    { op: "place.set", place: place("hangzhou", true) },
    { op: "place.set", place: place("chengdu", false) },
    { op: "place.set", place: place(null, false) },
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a new saved place replaces an unsaved choice, and saving waits for the connection", async () => {
  const { page } = await openFold(pairedSnapshot({ connected: false, place: place("beijing", false) }));
  assert.equal(await page.getByRole("button", { name: "保存天气分享" }).isDisabled(), true);
  await page.getByRole("combobox").selectOption({ label: "广州" });
  await deliverSnapshot(page, pairedSnapshot({ place: place("shanghai", true) }));
  assert.equal(await page.getByRole("combobox").inputValue(), "shanghai");
  assert.equal(await page.getByRole("checkbox", { name: "允许向TA分享城市天气" }).isChecked(), true);
  assert.equal(await page.getByRole("button", { name: "保存天气分享" }).isEnabled(), true);
  await page.close();
});

test("the pet's word follows the partner's fresh weather and falls back when it is stale", async () => {
  const now = Date.now();
  const reading = (age) => ({ temperature: -0.4, code: 0, at: now - age, fetched: now });
  const { page } = await openBlock(pages.harness, "weather-share", pairedSnapshot({ peerPlace: place("shanghai", true, { weatherData: reading(0) }) }));
  const line = page.locator(".weather-whisper > p").first();
  assert.equal(await line.textContent(), "☁ 上海现在晴，0°C，给TA一点关心吧。");
  await deliverSnapshot(page, pairedSnapshot({ peerPlace: place("shanghai", true, { weatherData: reading(61 * 60_000) }) }));
  assert.equal(await line.textContent(), "☁ TA分享城市天气后，小家伙会带来一句天气关心。");
  await page.close();
});

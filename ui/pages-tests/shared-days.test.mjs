// The shared days in the panel's shared room, inside a stand-in desktop shell: a day proposed,
// confirmed by the partner, counted down and removed, with the snapshots the session window
// would publish.
import { test } from "node:test";
import assert from "node:assert/strict";
import { deliver, keepScreenshot, openPanel, pagesForTests, pairedSnapshot, relayed } from "./support/pages.mjs";
import { PEER_ID, SELF } from "./support/room.mjs";

const pages = pagesForTests({ app: true });
const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const PEER = { avatar: "cloud", nickname: "桃桃", color: "peach", mood: "happy", activity: "focus", expires: 0, updated: 0 };

// A local date `offset` days from today, as the page counts it (same machine, same time zone).
function localDate(offset) {
  const d = new Date();
  d.setDate(d.getDate() + offset);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

const withDays = (days, extra = {}) => pairedSnapshot({ peerProfile: PEER, peerOnline: true, days, ...extra });

async function openDays(days = [], extra = {}) {
  const opened = await openPanel(pages.app, { shell: { snapshot: withDays(days, extra) } });
  await opened.page.getByRole("button", { name: "我们" }).click();
  return { ...opened, section: opened.page.locator("#days") };
}

test("a day is proposed, confirmed by the partner, counted down with its reminder, and removed", async () => {
  const { page, problems, section } = await openDays();
  // The "we" tab: the consents, then the shared days, then the memories.
  assert.equal(await page.locator("#room details.room-settings + section#days + .room-memories").count(), 1);
  assert.match(await section.innerText(), /在一起的每一天，都值得记住。添加后，对方确认即可共同展示。/);
  await section.getByRole("button", { name: "添加日子" }).click();
  await section.getByLabel("日子名称").fill("  第一次见面 ");
  await section.getByLabel("日子类型").selectOption({ label: "下次见面" });
  assert.equal(await section.getByLabel("每年重复").isChecked(), false);
  assert.equal(await section.getByLabel("每年重复").isDisabled(), true);
  const meeting = localDate(5);
  await section.getByLabel("日子日期").fill(meeting);
  await section.getByLabel("提前提醒").selectOption({ label: "7 天" });
  const submit = section.locator("form.day-form button.primary");
  await submit.click();
  assert.equal(await submit.innerText(), "正在添加…");
  assert.deepEqual(await relayed(page), [{ op: "day.add", day: { title: "第一次见面", date: meeting, kind: "meet", annual: false, remind: 7 } }]);

  // The service stores it as my proposal: it waits for the partner, and I may take it back.
  const mine = { id: uuid(1), title: "第一次见面", date: meeting, kind: "meet", annual: false, remind: 7, accepted: false, creator: SELF };
  await deliver(page, "snapshot", withDays([mine], { notice: "已邀请对方确认这个日子" }));
  assert.equal(await submit.innerText(), "邀请对方共同记住");
  const proposal = section.locator("article.shared-day.pending-day");
  assert.match(await proposal.innerText(), /第一次见面\s+等待双方确认\s+\S+ · 下次见面/);
  assert.equal(await proposal.getByRole("button", { name: "确认共享" }).count(), 0);
  assert.equal(await section.getByLabel("日子名称").inputValue(), "  第一次见面 ", "the form keeps its values");

  // The partner proposes a birthday; I confirm it.
  const birthday = { id: uuid(2), title: "桃桃生日", date: `1998-${localDate(3).slice(5)}`, kind: "birthday", annual: true, remind: 3, accepted: false, creator: PEER_ID };
  await deliver(page, "snapshot", withDays([mine, birthday]));
  const theirs = section.locator("article").nth(1);
  assert.match(await theirs.innerText(), /不想添加可先不确认/);
  assert.equal(await theirs.getByRole("button", { name: /移除/ }).count(), 0);
  await theirs.getByRole("button", { name: "确认共享" }).click();

  // Both confirmed: countdowns and the reminder lines of the days within their reminder.
  const together = { id: uuid(3), title: "我们", date: localDate(-99), kind: "together", annual: false, remind: 0, accepted: true, creator: SELF };
  await deliver(page, "snapshot", withDays([together, { ...mine, accepted: true }, { ...birthday, accepted: true }], { notice: "这个日子已成为共同记录" }));
  assert.deepEqual(await section.locator("article p").allInnerTexts(), ["在一起第 100 天", "还有 5 天", "还有 3 天"]);
  assert.deepEqual(await section.locator(".day-reminder").allInnerTexts(), ["♡ 第一次见面 · 还有 5 天", "♡ 桃桃生日 · 还有 3 天"]);
  assert.match(await section.locator("article").nth(2).locator("small").first().innerText(), / · 生日 · 每年重复$/);
  await keepScreenshot(page, "shared-days");

  await section.getByRole("button", { name: "移除桃桃生日" }).click();
  assert.deepEqual((await relayed(page)).slice(1), [
    { op: "day.accept", id: uuid(2) },
    { op: "day.remove", id: uuid(2) },
  ]);
  await page.close();
  assert.deepEqual(problems, []);
});

test("adding ends with each refusal, even when the service repeats the same one; a bad date is refused here", async () => {
  const full = "共享日子已达上限";
  const { page, problems, section } = await openDays([], { error: full });
  await section.getByRole("button", { name: "添加日子" }).click();
  await section.getByLabel("日子名称").fill("纪念日");
  const submit = section.locator("form.day-form button.primary");
  for (let attempt = 0; attempt < 2; attempt++) {
    await submit.click();
    assert.equal(await submit.isDisabled(), true);
    await deliver(page, "snapshot", withDays([], { error: full }));
    assert.equal(await submit.innerText(), "邀请对方共同记住");
    assert.equal(await submit.isEnabled(), true);
  }
  await section.getByLabel("日子日期").fill("1899-12-31");
  await submit.click();
  assert.equal(await section.locator("form.day-form [role=alert]").innerText(), "请填写名称和有效日期");
  assert.equal((await relayed(page)).length, 2);
  await page.close();
  assert.deepEqual(problems, []);
});

// Pairing two instances through their panels, as a couple does: the owner asks for a code, the
// asker types it in (as "1234-5678"), both see the same phrase, the owner confirms.
import assert from "node:assert/strict";

export const PAIRED_STATUS = "对方在线 · 可以互动";
export const UNPAIRED_STATUS = "还没有配对";

// Pairs `owner` and `asker`; `onPhrase(owner)` runs while the owner's confirmation is open.
export async function pairThroughPanels(owner, asker, onPhrase = async () => {}) {
  const ownerPanel = await owner.panel();
  await ownerPanel.waitForText("#peer-status", UNPAIRED_STATUS);
  await ownerPanel.click("#pair-create:not([disabled])");
  const code = (await ownerPanel.waitForText("#pair-my-code", (text) => /^\d{4}\s*\d{4}$/.test(text.trim()))).replace(/\D/g, "");

  const askerPanel = await asker.panel();
  await askerPanel.waitForText("#peer-status", UNPAIRED_STATUS);
  await askerPanel.type("#pair-code-input", `${code.slice(0, 4)}-${code.slice(4)}`);
  assert.equal(await askerPanel.value("#pair-code-input"), code, "the code field keeps the eight digits");
  await askerPanel.click("#pair-request:not([disabled])");
  const askerPhrase = await askerPanel.text("#pair-pending[data-role=asker] #pair-phrase");

  const confirming = await owner.panel();
  assert.equal(await confirming.text("#pair-pending[data-role=owner] #pair-phrase"), askerPhrase, "both sides show one phrase");
  await onPhrase(owner);
  await (await owner.panel()).click("#pair-confirm");
  for (const instance of [owner, asker]) {
    await (await instance.panel()).waitForText("#peer-status", PAIRED_STATUS);
  }
}

// Letters in the panel: the mail box that holds the note composer and the inbox, a note sent
// from the composer, and the inbox's entries.
import { waitFor } from "./client.mjs";

// Waits until the newest receipt has left "sending": the notice line above the cards has
// changed by then, so the next click lands where the page now shows its target.
export function sendSettled(panel) {
  return panel.waitForText("#receipts > summary", (text) => text.startsWith("发送状态") && !text.includes("发送中"));
}

// The note composer and the inbox sit in the shared room's mail box, which starts closed.
export async function openMailBox(panel) {
  await panel.find("details.ritual-mail > summary");
  const open = () => panel.execute("return document.querySelector('details.ritual-mail')?.open === true");
  if (!(await open())) await panel.click("details.ritual-mail > summary");
  await waitFor("the mail box open", open);
}

// Types a note into the open composer and sends it.
export async function sendNote(panel, text) {
  await panel.type("#note-text", text);
  await panel.waitForText("#note-counter", `${[...text].length} / `);
  await panel.click("#note-send:not([disabled])");
  await panel.waitForText("#note-counter", "0 / ");
  await sendSettled(panel);
}

// The inbox entry of this kind, newest first, once it is there.
export function entryOf(panel, kind) {
  return panel.find(`#inbox article.received[data-kind="${kind}"]`);
}

// The action ids of the inbox's entries of this kind, in the order shown.
export function entryIds(panel, kind) {
  return panel.execute(
    `return [...document.querySelectorAll('#inbox article.received[data-kind="${kind}"]')].map((e) => e.getAttribute("data-action-id"))`,
  );
}

// Emoji in what the partners write are drawn in colour by the pages' own font stack (the colour
// emoji font comes first for emoji), while plain text and the symbols shown as text by default
// (gear, envelope, hearts) keep the text colour.
import { test } from "node:test";
import assert from "node:assert/strict";
import { PNG } from "pngjs";
import { keepScreenshot, openPanel, pagesForTests, pairedSnapshot } from "./support/pages.mjs";
import { PEER_ID, roomRecord, SELF } from "./support/room.mjs";

const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const AT = new Date(2026, 2, 14, 9, 5).getTime();
const msg = (n, sender, text) => ({ id: uuid(n), sender, text, at: AT, citations: [] });

const pages = pagesForTests({ app: true });

// Pixels of a picture far from any grey: the text colour (#604c47) and the anti-aliasing of
// text on the panel's cream are nearly grey, every emoji here has strongly coloured parts.
function colouredPixels(png) {
  const picture = PNG.sync.read(png);
  let count = 0;
  for (let i = 0; i < picture.data.length; i += 4) {
    const [r, g, b] = [picture.data[i], picture.data[i + 1], picture.data[i + 2]];
    if (Math.max(r, g, b) - Math.min(r, g, b) > 80) count++;
  }
  return count;
}

test("emoji in chat are drawn in colour; text and text-style symbols are not", async () => {
  const lines = {
    // Emoji by default, and ones drawn as emoji only with the emoji selector (❤️ 🌶️).
    emoji: ["🍲", "❤️", "🌶️", "🐱", "😊"],
    text: ["今天下雨了", "⚙", "✉", "♥", "123"],
  };
  const chat = [...lines.emoji.map((text, i) => msg(i + 1, PEER_ID, text)), ...lines.text.map((text, i) => msg(i + 11, SELF, text))];
  const { page, problems } = await openPanel(pages.app, {
    shell: { snapshot: pairedSnapshot({ peerOnline: true, room: roomRecord({ chat }) }) },
  });
  const log = page.getByLabel("双人聊天记录");
  await log.scrollIntoViewIfNeeded();
  await keepScreenshot(page, "emoji-colour");
  for (const [kind, texts] of Object.entries(lines)) {
    for (const text of texts) {
      const shot = await log.getByText(text, { exact: true }).screenshot();
      const coloured = colouredPixels(shot);
      if (kind === "emoji") assert.ok(coloured >= 20, `${text} is drawn in colour (${coloured} coloured pixels)`);
      else assert.equal(coloured, 0, `${text} keeps the text colour`);
    }
  }
  assert.deepEqual(problems, []);
  await page.close();
});

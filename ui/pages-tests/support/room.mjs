// The shared room as the page tests feed it: a room record and the mail box that holds the
// note composer and the inbox.
export const SELF = "me-1";
export const PEER_ID = "peer-1";

export function roomRecord(extra = {}) {
  return {
    self: SELF,
    mine: { chatAI: true, tasks: true },
    peer: { chatAI: true, tasks: true },
    aiReady: true,
    quota: { used: 1, limit: 20 },
    busy: false,
    chat: [],
    memories: [],
    tasks: [],
    ...extra,
  };
}

// Opens the chat tab's mail box, where the note composer and the inbox live.
export async function openMailBox(page) {
  const mail = page.locator("details.ritual-mail");
  if (!(await mail.evaluate((element) => element.open))) await mail.locator("summary").click();
  await page.waitForFunction(() => document.querySelector("details.ritual-mail")?.open === true);
}

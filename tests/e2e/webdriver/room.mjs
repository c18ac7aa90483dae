// The panel's shared room as the scripts move about in it.
import { waitFor } from "./client.mjs";

// Opens the room's tab with this label ("聊天", "宠物", "我们") and waits until it is the one shown.
export async function openRoomTab(panel, label) {
  await panel.clickText("#room nav.room-tabs button", label);
  await panel.waitForText("#room nav.room-tabs button.selected", label);
}

// Waits until the element of id `id` stands in the panel's view with its top in the upper half
// of the view (the panel scrolls smoothly, and a card may grow below its top as its parts load),
// with every fold around it open; returns where it stands.
export function waitBroughtIntoView(panel, id) {
  return waitFor(`#${id} brought into view`, () =>
    panel.execute(
      `const element = document.getElementById(arguments[0]);
       if (!element || element.closest("details:not([open])")) return false;
       const top = element.getBoundingClientRect().top;
       return top > -2 && top < window.innerHeight / 2 && { top, scrollY: window.scrollY };`,
      [id],
    ),
  );
}

// Leaves the panel on the chat tab, scrolled to its top, with the game's fold closed: where a
// request for another section has to move it from.
export async function leaveForChatTop(panel) {
  await openRoomTab(panel, "聊天");
  await panel.execute("window.scrollTo(0, 0);");
  await waitFor("the panel at its top", async () => (await panel.execute("return window.scrollY;")) === 0);
}

// The panel's shared room as the scripts move about in it.

// Opens the room's tab with this label ("聊天", "宠物", "我们") and waits until it is the one shown.
export async function openRoomTab(panel, label) {
  await panel.clickText("#room nav.room-tabs button", label);
  await panel.waitForText("#room nav.room-tabs button.selected", label);
}

// The native calls of the pet window. None is awaited and their errors are dropped: the window
// learns every outcome from the events and snapshots that follow.
import { invoke } from "../shell";

export type PanelSection = "inbox" | "room" | "games" | "days";

function fire(command: string, args?: Record<string, unknown>): void {
  try {
    invoke(command, args).catch(() => {});
  } catch {
    // Outside the shell there is nothing to call.
  }
}

export const petNative = {
  openPanel: () => fire("open_panel"),
  openSection: (section: PanelSection) => fire("open_section", { section }),
  menu: (x: number, y: number) => fire("pet_menu", { x, y }),
  endInteraction: () => fire("interaction", { enabled: false }),
  // The window follows the pointer until the primary button is released.
  startDragging: () => fire("plugin:window|start_dragging"),
};

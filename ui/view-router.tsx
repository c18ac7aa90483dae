import { createRoot } from "react-dom/client";
import { inShell, invoke } from "./shell";
import { WindowLabels } from "./shell/window-labels";
import { defaultProfile, defaultSnapshot } from "./session/records";
import { RelaySessionManager } from "./session/manager/relay-session-manager";
import { PetWindowView } from "./pet/pet-window-view";
import { PanelView } from "./panel/panel-view";
import { UpdaterPanel } from "./panel/updater-panel";
import { AnimalGallery } from "./panel/animal-gallery";
import { CharacterGallery } from "./panel/character-gallery";

const START_FAILED = "联机模块初始化失败：";

// A command's error text as it came; a script error as its type name and message.
function reasonText(reason: unknown): string {
  if (reason instanceof Error) return `${reason.name}: ${reason.message}`;
  return String(reason);
}

// Runs once per page load: the `view` query picks what this window becomes.
export function ViewRouter(search: string = window.location.search): void {
  const query = new URLSearchParams(search);
  const view = query.get("view");

  if (view === WindowLabels.manager && inShell) {
    RelaySessionManager().catch((reason: unknown) => {
      const snapshot = { ...defaultSnapshot(), error: START_FAILED + reasonText(reason) };
      invoke("publish", { snapshot }).catch(() => {});
    });
    return;
  }

  document.body.className = view === WindowLabels.pet ? "pet-page" : "panel-page";
  const root = document.getElementById("root");
  if (!root) return;
  createRoot(root).render(chooseView(view, query));
}

function chooseView(view: string | null, query: URLSearchParams) {
  if (view === "animals") return <AnimalGallery />;
  if (view === "design") {
    const profile = { ...defaultProfile(), avatar: query.get("avatar") === "cool-cat" ? "cool-cat" : "cloud" } as const;
    return (
      <main>
        <CharacterGallery profile={profile} />
      </main>
    );
  }
  if (view === WindowLabels.pet && inShell) return <PetWindowView />;
  return (
    <>
      <UpdaterPanel />
      <PanelView />
    </>
  );
}

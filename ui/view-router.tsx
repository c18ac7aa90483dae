import { lazy, Suspense } from "react";
import { createRoot } from "react-dom/client";
import { inShell } from "./shell";
import { WindowLabels } from "./shell/window-labels";
import { defaultProfile } from "./session/records";
import { PanelView } from "./panel/panel-view";
import { UpdaterPanel } from "./panel/updater-panel";
import { paceFigureMotion } from "./pet/pacing/pace-figure-motion";

// The session and pet windows load pages of their own (session.html, pet.html); here, on the
// start page, their code is fetched only when the start page is asked for them, as is the code
// of the developer pages.
const PetWindowView = lazy(() => import("./pet/pet-window-view").then((m) => ({ default: m.PetWindowView })));
const AnimalGallery = lazy(() => import("./panel/animal-gallery").then((m) => ({ default: m.AnimalGallery })));
const CharacterGallery = lazy(() => import("./panel/character-gallery").then((m) => ({ default: m.CharacterGallery })));

// Runs once per page load: the `view` query picks what this window becomes.
export function ViewRouter(search: string = window.location.search): void {
  const query = new URLSearchParams(search);
  const view = query.get("view");

  if (view === WindowLabels.manager && inShell) {
    void import("./session/start-session-window").then((m) => m.startSessionWindow());
    return;
  }

  document.body.className = view === WindowLabels.pet ? "pet-page" : "panel-page";
  const root = document.getElementById("root");
  if (!root) return;
  createRoot(root).render(chooseView(view, query));
  paceFigureMotion();
}

function chooseView(view: string | null, query: URLSearchParams) {
  if (view === "animals") {
    return (
      <Suspense fallback={null}>
        <AnimalGallery />
      </Suspense>
    );
  }
  if (view === "design") {
    const profile = { ...defaultProfile(), avatar: query.get("avatar") === "cool-cat" ? "cool-cat" : "cloud" } as const;
    return (
      <main>
        <Suspense fallback={null}>
          <CharacterGallery profile={profile} />
        </Suspense>
      </main>
    );
  }
  if (view === WindowLabels.pet && inShell) {
    return (
      <Suspense fallback={null}>
        <PetWindowView />
      </Suspense>
    );
  }
  return (
    <>
      <UpdaterPanel />
      <PanelView />
    </>
  );
}

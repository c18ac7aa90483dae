import { lazy, Suspense } from "react";
import { createRoot, type Root } from "react-dom/client";
import { inShell } from "./shell";
import { WindowLabels } from "./shell/window-labels";
import { defaultProfile } from "./session/records";
import { PanelView } from "./panel/panel-view";
import { UpdaterPanel } from "./panel/updater-panel";
import { paceFigureMotion } from "./figures/pacing/pace-figure-motion";

// The session and pet windows load pages of their own (session.html, pet.html); here, on the
// start page, their code is fetched only when the start page is asked for them, as is the code
// of the developer pages.
const PetWindowView = lazy(() => import("./pet/pet-window-view").then((m) => ({ default: m.PetWindowView })));
const AnimalGallery = lazy(() => import("./panel/animal-gallery").then((m) => ({ default: m.AnimalGallery })));
const CharacterGallery = lazy(() => import("./panel/character-gallery").then((m) => ({ default: m.CharacterGallery })));

// Runs once per page load: the `view` query picks what this window becomes. Returns the React
// root it rendered into, if any (a page never unmounts it; a test does).
export function ViewRouter(search: string = window.location.search): Root | undefined {
  const query = new URLSearchParams(search);
  const view = query.get("view");

  if (view === WindowLabels.manager && inShell) {
    void import("./session/start-session-window").then((m) => m.startSessionWindow());
    return undefined;
  }

  document.body.className = view === WindowLabels.pet ? "pet-page" : "panel-page";
  const element = document.getElementById("root");
  if (!element) return undefined;
  const root = createRoot(element);
  root.render(chooseView(view, query));
  paceFigureMotion();
  return root;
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

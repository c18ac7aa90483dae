import { createRoot } from "react-dom/client";

// Placeholder router until the session, pet and panel views land.
export function startViewRouter(): void {
  const view = new URLSearchParams(window.location.search).get("view");
  document.body.className = view === "pet" ? "pet-page" : "panel-page";
  const root = document.getElementById("root");
  if (!root) return;
  createRoot(root).render(<main>Nookling</main>);
}

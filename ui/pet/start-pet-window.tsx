// Renders the pet window's view on the transparent pet page.
import { createRoot } from "react-dom/client";
import { PetWindowView } from "./pet-window-view";
import { paceFigureMotion } from "../figures/pacing/pace-figure-motion";

export function startPetWindow(): void {
  document.body.className = "pet-page";
  const root = document.getElementById("root");
  if (root) createRoot(root).render(<PetWindowView />);
  paceFigureMotion();
}

// The room's side of a section the shell asked the panel to show: `show` brings the section onto
// the page (its tab, its mail box), and once the page holds what that changed the section is
// revealed (folds around it opened, scrolled to the top of the view) on the next frame. Waiting
// for the commit matters: a frame that comes before the new tab is rendered finds no section.
import { useEffect, useRef, useState } from "react";
import { revealSection } from "../reveal-section";
import type { SectionRequest } from "./room-sections";

export function useSectionRequest(request: SectionRequest | undefined, onShown: (() => void) | undefined, show: (section: string) => void): void {
  const [revealing, setRevealing] = useState<SectionRequest | undefined>();
  const latest = useRef({ onShown, show });
  latest.current = { onShown, show };

  useEffect(() => {
    if (!request) return;
    latest.current.show(request.section);
    setRevealing(request);
    latest.current.onShown?.();
  }, [request]);

  useEffect(() => {
    if (!revealing) return;
    const frame = requestAnimationFrame(() => revealSection(revealing.section, "auto"));
    return () => cancelAnimationFrame(frame);
  }, [revealing]);
}

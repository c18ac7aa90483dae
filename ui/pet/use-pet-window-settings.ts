// The pet window's two native settings: whether it takes the mouse, and its opacity. Both come
// from native_info once and from the "interaction" and "opacity" events afterwards.
import { useEffect, useState } from "react";
import { inShell, invoke, listen } from "../shell";

export interface PetWindowSettings {
  interactive: boolean;
  opacity: number;
}

function readOpacity(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : undefined;
}

export function usePetWindowSettings(): PetWindowSettings {
  const [interactive, setInteractive] = useState(false);
  const [opacity, setOpacity] = useState(1);

  useEffect(() => {
    if (!inShell) return;
    let live = true;
    const stops: Array<() => Promise<void>> = [];
    const keep = (stop: () => Promise<void>) => {
      if (live) stops.push(stop);
      else void stop().catch(() => {});
    };
    // Listen first and ask afterwards, so that a change between the two is not lost. A value
    // heard as an event is never older than the answer: the engine may hand over the answer
    // after an event sent after it, so the answer only fills what no event has set.
    let heardInteraction = false;
    let heardOpacity = false;
    const listening = [
      listen<unknown>("interaction", (payload) => {
        if (typeof payload !== "boolean") return;
        heardInteraction = true;
        if (live) setInteractive(payload);
      }).then(keep),
      listen<unknown>("opacity", (payload) => {
        const value = readOpacity(payload);
        if (value === undefined) return;
        heardOpacity = true;
        if (live) setOpacity(value);
      }).then(keep),
    ];
    Promise.allSettled(listening)
      .then(() => (live ? invoke<unknown>("native_info") : undefined))
      .then((info) => {
        if (!live || typeof info !== "object" || info === null) return;
        const { interactive: flag, opacity: value } = info as Record<string, unknown>;
        if (typeof flag === "boolean" && !heardInteraction) setInteractive(flag);
        if (!heardOpacity) setOpacity(readOpacity(value) ?? 1);
      })
      .catch(() => {});
    return () => {
      live = false;
      for (const stop of stops.splice(0)) void stop().catch(() => {});
    };
  }, []);

  return { interactive, opacity };
}

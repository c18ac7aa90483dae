// The snapshot road into the pet window and the panel: a read-only copy of the session
// window's state, replaced whole by each published snapshot.
import { useEffect, useState } from "react";
import { inShell, invoke, listen } from "../shell";
import { previewSnapshot } from "./preview";
import { defaultSnapshot, type Snapshot } from "./records";

function initialSnapshot(): Snapshot {
  const query = new URLSearchParams(window.location.search);
  if (!inShell && query.get("preview") === "companion") return previewSnapshot(query);
  return defaultSnapshot();
}

export function useSnapshot(): Snapshot {
  const [snapshot, setSnapshot] = useState<Snapshot>(initialSnapshot);

  useEffect(() => {
    if (!inShell) return;
    let live = true;
    let stop: (() => Promise<void>) | undefined;
    const stopOnce = () => {
      const s = stop;
      stop = undefined;
      if (s) void s();
    };
    // Listen first and fetch afterwards: a snapshot published meanwhile arrives one way or the
    // other. Once one has been heard, the stored one is never newer (every later publish is heard
    // too), and the engine may hand over the fetch's answer after an event sent after it.
    let heard = false;
    void listen<Snapshot>("snapshot", (payload) => {
      heard = true;
      if (live) setSnapshot(payload);
    }).then((unlisten) => {
      stop = unlisten;
      if (!live) return stopOnce();
      return invoke<Snapshot | null>("get_snapshot").then((stored) => {
        if (!live) return stopOnce();
        if (stored && !heard) setSnapshot(stored);
      });
    });
    return () => {
      live = false;
      stopOnce();
    };
  }, []);

  return snapshot;
}

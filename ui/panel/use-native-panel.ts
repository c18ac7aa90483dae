// What the panel learns from the desktop shell itself: the start-up profile and the pet's
// mouse state (from `native_info`, then every "interaction" event), and section requests
// ("navigate"). Outside the shell nothing is asked and the defaults stay.
import { useEffect, useRef, useState } from "react";
import { inShell, invoke, listen } from "../shell";
import { revealSection } from "./reveal-section";

export const DEFAULT_PROFILE_NAME = "default";

interface NativeInfo {
  profile?: unknown;
  interactive?: unknown;
}

export interface NativePanel {
  profile: string;
  interactive: boolean;
}

export function useShellListener<T>(event: string, handler: (payload: T) => void): void {
  const current = useRef(handler);
  current.current = handler;
  useEffect(() => {
    if (!inShell) return;
    let live = true;
    let stop: (() => Promise<void>) | undefined;
    void listen<T>(event, (payload) => {
      if (live) current.current(payload);
    }).then((unlisten) => {
      if (live) stop = unlisten;
      else void unlisten();
    });
    return () => {
      live = false;
      if (stop) void stop();
    };
  }, [event]);
}

export function useNativePanel(): NativePanel {
  const [profile, setProfile] = useState(DEFAULT_PROFILE_NAME);
  const [interactive, setInteractive] = useState(false);
  // An event is never older than native_info's answer, which the engine may hand over later.
  const heardInteraction = useRef(false);

  useShellListener<unknown>("interaction", (enabled) => {
    if (typeof enabled !== "boolean") return;
    heardInteraction.current = true;
    setInteractive(enabled);
  });
  useShellListener<unknown>("navigate", (section) => revealSection(section, "smooth"));

  useEffect(() => {
    if (!inShell) return;
    let live = true;
    invoke<NativeInfo>("native_info")
      .then((info) => {
        if (!live || info === null || typeof info !== "object") return;
        if (typeof info.profile === "string" && info.profile !== "") setProfile(info.profile);
        if (typeof info.interactive === "boolean" && !heardInteraction.current) setInteractive(info.interactive);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  return { profile, interactive };
}

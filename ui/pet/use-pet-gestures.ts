// The pet's gesture slot: each received instant action plays once, 5.2 s long, one after
// another, while the session allows gestures; and the short poke that a click gives.
import { useCallback, useEffect, useRef, useState } from "react";
import { isLetterKind } from "../session/action-kinds";
import { ActionCaptions } from "../session/labels";
import { ownLookup } from "../session/own-lookup";
import { sendCommand } from "../session/send-command";
import { THEATRE_MS } from "../figures/pet-theatre";
import type { PetAction, PetSnapshot } from "./pet-snapshot";

// A gesture stays on screen exactly as long as the theatre's performance.
export const GESTURE_MS = THEATRE_MS;
export const POKE_MS = 650;

export interface PetGestures {
  pose: string;
  caption: string;
  // The id of the action being shown, if any.
  showing: string | undefined;
  poke(): void;
}

export function usePetGestures(s: PetSnapshot): PetGestures {
  const [current, setCurrent] = useState<PetAction | undefined>(undefined);
  const [pose, setPose] = useState("idle");
  const [caption, setCaption] = useState("");
  const shownIds = useRef(new Set<string>());
  const pokeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const cancelPoke = useCallback(() => {
    if (pokeTimer.current !== undefined) clearTimeout(pokeTimer.current);
    pokeTimer.current = undefined;
  }, []);
  useEffect(() => cancelPoke, [cancelPoke]);

  // A new pair starts with nothing shown; a gesture on screen keeps its slot but is no longer drawn.
  useEffect(() => {
    shownIds.current.clear();
    setPose("idle");
    setCaption("");
  }, [s.pairedId]);

  const allowed = s.connected && !s.dnd && s.receive && !s.busy;
  const actionIds = s.actions.map((a) => a.id).join("\n");
  const actions = useRef(s.actions);
  actions.current = s.actions;

  // Choose the next gesture.
  useEffect(() => {
    if (!allowed) {
      setCurrent(undefined);
      return;
    }
    const present = new Set(actions.current.map((a) => a.id));
    for (const id of shownIds.current) if (!present.has(id)) shownIds.current.delete(id);
    if (current) return;
    const now = Date.now();
    const next = actions.current.find((a) => !isLetterKind(a.kind) && !shownIds.current.has(a.id) && a.expires > now);
    if (!next) return;
    shownIds.current.add(next.id);
    setCurrent(next);
  }, [actionIds, allowed, s.ownActivity, current]);

  // Show it: pose and caption, "ui.shown" once as it starts, and its end after 5.2 s.
  useEffect(() => {
    if (!current) {
      setPose("idle");
      setCaption("");
      return;
    }
    // A poke armed just before must not cut the gesture short.
    cancelPoke();
    setPose(current.kind);
    setCaption(ownLookup(ActionCaptions, current.kind) ?? "");
    sendCommand({ op: "ui.shown", id: current.id }).catch(() => {});
    const timer = setTimeout(() => setCurrent(undefined), GESTURE_MS);
    return () => clearTimeout(timer);
  }, [current, cancelPoke]);

  const poke = useCallback(() => {
    cancelPoke();
    setPose("poke");
    pokeTimer.current = setTimeout(() => {
      pokeTimer.current = undefined;
      setPose("idle");
    }, POKE_MS);
  }, [cancelPoke]);

  return { pose, caption, showing: current?.id, poke };
}

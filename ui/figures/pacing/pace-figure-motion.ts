// Starts the page's motion pacer and holds it while the shell says nobody can see this window
// (covered by other windows, the screen locked, the user away): the shell sends "motion" events
// and answers `motion_state` with {paused}. Outside the shell the pacer runs on its own.
import { inShell, invoke, listen } from "../../shell";
import { startMotionPacer, type MotionPacer } from "./motion-pacer";
import { setUnseen } from "./sight";

/** The shell's motion record: anything but an explicit `paused: true` lets the figures move. */
export function readPaused(record: unknown): boolean {
  return typeof record === "object" && record !== null && (record as { paused?: unknown }).paused === true;
}

export function paceFigureMotion(doc: Document = document): MotionPacer {
  const pacer = startMotionPacer(doc);
  if (!inShell) return pacer;
  // Listen first, then ask: once an event has been heard, the stored answer is never newer.
  let heard = false;
  const hold = (record: unknown) => {
    const paused = readPaused(record);
    pacer.setHeld(paused);
    setUnseen(paused);
  };
  void listen("motion", (payload) => {
    heard = true;
    hold(payload);
  })
    .then(() => invoke("motion_state"))
    .then((state) => {
      if (!heard) hold(state);
    })
    .catch(() => {
      // A shell without the motion state: the figures keep moving as they are seen.
    });
  return pacer;
}

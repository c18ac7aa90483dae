// The figure in a pose, with a short staged performance for the touching gestures: a lead-in,
// the gesture, an afterglow, each with its caption, and floating hearts for the hugs.
import { useEffect, useState } from "react";
import { AvatarFigure } from "./avatar-figure";
import { readPose } from "./figure-input";

// When each phase begins, counted from the moment the pose was set.
export const THEATRE_PHASE_STARTS = [0, 600, 3_600, 5_200] as const;
export const THEATRE_MS = THEATRE_PHASE_STARTS[3];

const HUG_CAPTIONS = ["先张开双手", "抱紧一点，再紧一点", "再抱一小会儿"] as const;
const Staged: Readonly<Record<string, { captions: readonly string[]; hearts: boolean }>> = Object.freeze({
  hug: { captions: HUG_CAPTIONS, hearts: true },
  hug_back: { captions: HUG_CAPTIONS, hearts: true },
  pat: { captions: ["手伸过来啦", "轻轻摸摸，辛苦了", "再蹭一下你的手"], hearts: false },
});

function HugHearts() {
  return (
    <div className="hug-hearts" aria-hidden="true">
      <span>♡</span>
      <span>♥</span>
      <span>♡</span>
    </div>
  );
}

export interface PetTheatreProps {
  pose?: string;
  profile?: unknown;
}

export function PetTheatre({ pose: given, profile }: PetTheatreProps) {
  const pose = readPose(given);
  const staging = Object.hasOwn(Staged, pose) ? Staged[pose] : undefined;
  // The phase belongs to the pose it was reached with: a new pose starts again from 0 at once.
  const [reached, setReached] = useState({ pose, phase: 0 });
  const phase = reached.pose === pose ? reached.phase : 0;

  useEffect(() => {
    setReached({ pose, phase: 0 });
    if (!staging) return;
    const timers = [1, 2, 3].map((next) => setTimeout(() => setReached({ pose, phase: next }), THEATRE_PHASE_STARTS[next]));
    return () => timers.forEach(clearTimeout);
  }, [pose, staging]);

  const performing = staging !== undefined && phase <= 2;
  const figurePose = !staging || phase === 1 ? pose : "idle";
  return (
    // Anything but standing by is a gesture, played at the display's full rate.
    <div className={`pet-theatre theatre-${pose} phase-${phase}`} data-phase={phase} data-motion={pose === "idle" ? undefined : "full"}>
      <AvatarFigure pose={figurePose} profile={profile} />
      {performing ? <div className="theatre-caption">{staging.captions[phase]}</div> : null}
      {performing && staging.hearts ? <HugHearts /> : null}
    </div>
  );
}

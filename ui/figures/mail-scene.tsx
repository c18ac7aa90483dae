// The courier scene, at most five seconds after a letter leaves ("send") or letters arrive
// ("receive"). The event comes from the snapshot; its fields are checked before use.
import { useEffect, useRef, useState } from "react";
import { isObject } from "../base/is-object";
import { AvatarFigure } from "./avatar-figure";
import { CupidCourier } from "./cupid-courier";

export const MAIL_SCENE_MS = 5_000;

export type MailMode = "send" | "receive";

interface MailEvent {
  id: string;
  at: number;
  count: number;
}

function readMailEvent(event: unknown): MailEvent | undefined {
  if (!isObject(event)) return undefined;
  const { id, at, count } = event;
  if (typeof id !== "string" || id === "" || typeof at !== "number" || !Number.isFinite(at)) return undefined;
  return { id, at, count: typeof count === "number" && Number.isInteger(count) ? count : 1 };
}

// How long a scene still shows: the rest of its five seconds, kept within 0…5 s so that a
// clock stepped back cannot hold it on screen.
export function mailSceneRest(at: number, now: number): number {
  return Math.min(MAIL_SCENE_MS, Math.max(0, MAIL_SCENE_MS - (now - at)));
}

const Captions: Readonly<Record<MailMode, string>> = Object.freeze({
  send: "折好心意，交给小信使",
  receive: "小信使送来心意啦",
});

export interface MailSceneProps {
  event?: unknown;
  mode: MailMode;
  profile?: unknown;
}

export function MailScene({ event: given, mode, profile }: MailSceneProps) {
  const event = readMailEvent(given);
  const id = event?.id;
  // The same id published again changes nothing, even with another time.
  const at = useRef(event?.at);
  at.current = event?.at;
  // Which event the scene is showing; a new id hides it until its own decision is made.
  const [showing, setShowing] = useState<string | undefined>(undefined);

  useEffect(() => {
    setShowing(undefined);
    const stamped = at.current;
    if (id === undefined || stamped === undefined) return;
    const now = Date.now();
    if (now - stamped > MAIL_SCENE_MS) return;
    setShowing(id);
    const timer = setTimeout(() => setShowing(undefined), mailSceneRest(stamped, now));
    return () => clearTimeout(timer);
  }, [id]);

  if (!event || showing !== event.id) return null;
  const caption = Captions[mode] + (event.count > 1 && mode === "receive" ? ` · ${event.count} 封` : "");
  return (
    <div key={event.id} className={`mail-scene mail-${mode}`} role="status" data-mail-id={event.id}>
      {mode === "send" ? (
        <div className="posting-pet">
          <AvatarFigure pose="idle" profile={profile} />
        </div>
      ) : null}
      <CupidCourier />
      <span className="flying-letter">{mode === "send" ? "✉" : "♡"}</span>
      <span className="mail-caption">{caption}</span>
    </div>
  );
}

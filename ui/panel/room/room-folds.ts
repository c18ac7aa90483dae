// The room's folds stay open or closed as the user left them: they are held with the drafts, above
// the tabs, so that leaving a tab and coming back finds them as they were.
import { useCallback, useState } from "react";
import type { Room, RoomTask } from "../../session/records";

export type RoomFold = "mail" | "icebreaker" | "consent" | "game";

const CLOSED: Readonly<Record<RoomFold, boolean>> = Object.freeze({ mail: false, icebreaker: false, consent: false, game: false });

// A task of the partner that waits for the user's answer.
export const isInvitation = (t: RoomTask): boolean => !t.mine && t.phase === "pending";

const invitationIds = (room: Room | undefined): string =>
  (room?.tasks ?? [])
    .filter(isInvitation)
    .map((t) => t.id)
    .join("\n");

// A partner's invitation that the user took up or turned down stays in the room as an "active" or
// "declined" task; one that expired or was withdrawn leaves it, or ends as "closed".
const answered = (room: Room, ids: string): boolean =>
  room.tasks.some((t) => !t.mine && ids.split("\n").includes(t.id) && (t.phase === "active" || t.phase === "declined"));

// `room` is the room shown, if any: while it is missing the folds wait as they are.
export function useRoomFolds(room: Room | undefined) {
  const [folds, setFolds] = useState(CLOSED);
  const setFold = useCallback((fold: RoomFold, open: boolean) => setFolds((f) => (f[fold] === open ? f : { ...f, [fold]: open })), []);

  // An invitation that arrives opens the icebreaker fold, whichever tab shows. When the last one
  // goes, the fold closes, unless the user answered it: then the task it became stays in view.
  const [invitations, setInvitations] = useState("");
  const current = invitationIds(room);
  if (room && current !== invitations) {
    setInvitations(current);
    if (current && !invitations) setFold("icebreaker", true);
    if (!current && invitations && !answered(room, invitations)) setFold("icebreaker", false);
  }
  return { folds, setFold };
}

// The adopted pet's daily care: the four care buttons (each once a day, marked when done), the
// partner's care count, the decorations that growth unlocks and today's photo.
import type { Room, SharedPet, Snapshot } from "../../session/records";
import { careCount, caredToday, hasPhotoToday } from "./pet-house-rules";
import { CARE_BUTTONS, DECORATION_BUTTONS, PHOTO_GROWTH } from "./pet-house-tables";
import type { HouseSend } from "./house-send";

interface Props {
  pet: SharedPet;
  r: Room;
  s: Snapshot;
  locked: boolean;
  send: HouseSend;
}

export function PetCare({ pet, r, s, locked, send }: Props) {
  const mine = caredToday(pet, r.self);
  return (
    <>
      <div className="row house-care">
        {CARE_BUTTONS.map(({ kind, label }) => {
          const done = mine.includes(kind);
          return (
            <button key={kind} type="button" disabled={locked || done} onClick={() => send({ op: "pet.care", kind })}>
              {label}
              {done ? " ✓" : ""}
            </button>
          );
        })}
      </div>
      <p className="muted">TA今天照顾了 {careCount(pet, s.paired?.peerId)} 次。5成长解锁合照，10解锁项圈，20解锁围巾。</p>
      <div className="row house-decorations">
        {DECORATION_BUTTONS.map(({ decoration, label, growth }) => (
          <button key={decoration} type="button" disabled={locked || pet.experience < growth} onClick={() => send({ op: "pet.decorate", decoration })}>
            {label}
          </button>
        ))}
        <button type="button" disabled={locked || pet.experience < PHOTO_GROWTH || hasPhotoToday(pet)} onClick={() => send({ op: "pet.photo" })}>
          留下今日合照
        </button>
      </div>
    </>
  );
}

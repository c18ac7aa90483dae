// The adopted pet's daily care: the four care buttons (each once a day, marked when done), the
// partner's care count, the decorations that growth unlocks and today's photo.
import type { Room, SharedPet, Snapshot } from "../../session/records";
import { careCount, caredToday, hasPhotoToday } from "./pet-house-rules";
import { CARE_BUTTONS, DECORATION_BUTTONS, PHOTO_GROWTH } from "./pet-house-tables";
import type { HouseControls } from "./house-send";

interface Props {
  pet: SharedPet;
  r: Room;
  s: Snapshot;
  house: HouseControls;
}

export function PetCare({ pet, r, s, house }: Props) {
  const photo = { op: "pet.photo" } as const;
  const mine = caredToday(pet, r.self);
  return (
    <>
      <div className="row house-care">
        {CARE_BUTTONS.map(({ kind, label }) => {
          const done = mine.includes(kind);
          const care = { op: "pet.care", kind } as const;
          return (
            <button key={kind} type="button" disabled={house.blocked(care) || done} onClick={() => house.send(care)}>
              {label}
              {done ? " ✓" : ""}
            </button>
          );
        })}
      </div>
      <p className="muted">TA今天照顾了 {careCount(pet, s.paired?.peerId)} 次。5成长解锁合照，10解锁项圈，20解锁围巾。</p>
      <div className="row house-decorations">
        {DECORATION_BUTTONS.map(({ decoration, label, growth }) => {
          const decorate = { op: "pet.decorate", decoration } as const;
          return (
            <button key={decoration} type="button" disabled={house.blocked(decorate) || pet.experience < growth} onClick={() => house.send(decorate)}>
              {label}
            </button>
          );
        })}
        <button type="button" disabled={house.blocked(photo) || pet.experience < PHOTO_GROWTH || hasPhotoToday(pet)} onClick={() => house.send(photo)}>
          留下今日合照
        </button>
      </div>
    </>
  );
}

// The shared pet house, first in the room's pet tab: adopt a cat or a dog together, answer the
// partner's proposal, care for the pet once a day in four ways, and use what its growth unlocks
// (a daily photo, then a collar and a scarf). The relay service keeps the pet and its rules; the
// house shows what the room's `pet` allows, and a control waits while its own request is on its way.
import { useState } from "react";
import type { Room, SharedPet, Snapshot } from "../../session/records";
import type { Send } from "../compose-state";
import { AdoptionForm } from "./adoption-form";
import { AnimalPreview } from "./animal-preview";
import { AnimalSprite } from "./animal-sprite";
import { houseControl, type HouseControls } from "./house-send";
import { PetAlbum } from "./pet-album";
import { PetCare } from "./pet-care";
import { useRequestsInFlight } from "../use-requests-in-flight";
import "./pet-house.css";

export const HOUSE_HEADING = "我们一起养大的小家伙";
export const PET_UNREADABLE = "小家伙的信息暂时读不出来，等联机服务下次更新后再看看。";

interface Props {
  r: Room;
  s: Snapshot;
  send: Send;
  // The session is not connected: nothing can be sent.
  disabled: boolean;
}

export function PetHouse({ r, s, send, disabled }: Props) {
  const requests = useRequestsInFlight(s);
  const house: HouseControls = {
    send: (request) => requests.run(houseControl(request), () => send(request)),
    blocked: (request) => disabled || requests.inFlight(houseControl(request)),
  };
  const pet = r.pet;
  return (
    <div className="house">
      <h3>{HOUSE_HEADING}</h3>
      <p className="muted">每天每人可喂饭、陪玩、清洁、哄睡各一次。缺席不生病、不死亡、不扣成长。</p>
      {pet === undefined ? (
        <AdoptionForm house={house} />
      ) : pet.malformed ? (
        <p className="muted house-unreadable" role="note">
          {PET_UNREADABLE}
        </p>
      ) : (
        <OurPet pet={pet} r={r} s={s} house={house} />
      )}
    </div>
  );
}

function OurPet({ pet, r, s, house }: { pet: SharedPet; r: Room; s: Snapshot; house: HouseControls }) {
  const accept = { op: "pet.respond", accept: true } as const;
  const decline = { op: "pet.respond", accept: false } as const;
  const [selectedPhoto, setSelectedPhoto] = useState("");
  return (
    <>
      <AnimalSprite pet={pet} quiet={s.dnd || !s.receive} />
      <h3>
        {pet.name} · 成长 {pet.experience}
      </h3>
      <AnimalPreview pet={pet} />
      {pet.accepted ? (
        <>
          <PetCare pet={pet} r={r} s={s} house={house} />
          <PetAlbum photos={pet.photos ?? []} s={s} selected={selectedPhoto} onSelect={setSelectedPhoto} />
        </>
      ) : (
        <div className="row house-answer">
          {pet.creator === r.self ? (
            <p className="muted">等TA一起确认领养。</p>
          ) : (
            <button type="button" className="primary" disabled={house.blocked(accept)} onClick={() => house.send(accept)}>
              一起养它
            </button>
          )}
          <button type="button" disabled={house.blocked(decline)} onClick={() => house.send(decline)}>
            这次先不养
          </button>
        </div>
      )}
    </>
  );
}

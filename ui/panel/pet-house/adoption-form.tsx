// The house without a pet: choose a cat or a dog, name it together and invite the partner.
import { useState } from "react";
import type { PetKinds } from "../../session/records";
import { AnimalSprite } from "./animal-sprite";
import { FIRST_NAME, KIND_CHOICES, NAME_MAX } from "./pet-house-tables";
import type { HouseControls } from "./house-send";

type PetKind = (typeof PetKinds)[number];

export function AdoptionForm({ house }: { house: HouseControls }) {
  const [kind, setKind] = useState<PetKind>("cat");
  const [name, setName] = useState(FIRST_NAME);
  const sample = KIND_CHOICES.find((choice) => choice.kind === kind) ?? KIND_CHOICES[0]!;
  return (
    <>
      <label>
        想养谁？
        <select value={kind} onChange={(event) => setKind(event.target.value === "dog" ? "dog" : "cat")}>
          {KIND_CHOICES.map((choice) => (
            <option key={choice.kind} value={choice.kind}>
              {choice.label}
            </option>
          ))}
        </select>
      </label>
      <AnimalSprite pet={{ kind, name: sample.sampleName, decoration: "none" }} />
      <label>
        一起取个名字
        <input value={name} maxLength={NAME_MAX} onChange={(event) => setName(event.target.value)} />
      </label>
      <button
        type="button"
        className="primary"
        disabled={house.blocked({ op: "pet.adopt", kind, name }) || name.trim() === ""}
        onClick={() => house.send({ op: "pet.adopt", kind, name })}
      >
        邀请TA一起领养
      </button>
    </>
  );
}

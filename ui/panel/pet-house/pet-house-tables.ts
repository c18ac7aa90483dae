// The shared pet house's fixed tables: the care buttons, the decorations with the growth they
// need, the growth a photo needs, and the names of the kinds and decorations. The words and
// growths come from config/shared/pet.json, the name's limit from text-limits.json.
import type { PetCareKind, PetDecoration, PetKinds } from "../../session/records";
import { DecorationGrowth, PhotoGrowth } from "../../tables/generated/pet-table";
import { TextLimits } from "../../tables/generated/text-limits";

type PetKind = (typeof PetKinds)[number];

export const CARE_BUTTONS: ReadonlyArray<{ kind: PetCareKind; label: string }> = [
  { kind: "feed", label: "喂饭" },
  { kind: "play", label: "陪玩" },
  { kind: "clean", label: "清洁" },
  { kind: "sleep", label: "哄睡" },
];

export const DECORATION_BUTTONS: ReadonlyArray<{ decoration: PetDecoration; label: string; growth: number }> = [
  { decoration: "none", label: "不戴装饰", growth: DecorationGrowth.none },
  { decoration: "collar", label: "戴项圈", growth: DecorationGrowth.collar },
  { decoration: "scarf", label: "戴围巾", growth: DecorationGrowth.scarf },
];

/** The decorations as the gallery's select names them. */
export const DECORATION_NAMES: Readonly<Record<PetDecoration, string>> = { none: "不戴装饰", collar: "项圈", scarf: "围巾" };

export const PHOTO_GROWTH = PhotoGrowth;

/** The kinds offered for adoption, with the sample pet's name. */
export const KIND_CHOICES: ReadonlyArray<{ kind: PetKind; label: string; sampleName: string }> = [
  { kind: "cat", label: "小猫", sampleName: "小猫" },
  { kind: "dog", label: "小狗", sampleName: "小狗" },
];

export const FIRST_NAME = "团团";
export const NAME_MAX = TextLimits.petName;

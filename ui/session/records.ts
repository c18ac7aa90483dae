// The session snapshot and the records it carries. The session window owns the one snapshot;
// the pet window and the panel hold read-only copies. The session window reads what the service
// sends into these types at its wire boundary (./wire), so they hold for every snapshot.
import { Drawing as DrawingTable } from "../tables/generated/drawing-table";
import { PetCareKinds, PetDecorations, PetKinds } from "../tables/generated/pet-table";
import { Activities, Avatars, BusyActivities, Moods, ProfileColors } from "../tables/generated/profile-words";
import { DayKinds } from "../tables/generated/protocol-words";
import type { ActionKind } from "./action-kinds";

export type Uuid = string;
export type UserId = string;
/** Milliseconds since the Unix epoch. */
export type Time = number;
/** A local calendar date written as YYYY-MM-DD. */
export type DateText = string;

// The words of a shared status, from config/shared/profile-words.json (the relay reads it too).
export { Activities, Avatars, Moods, ProfileColors };
export type Mood = (typeof Moods)[number];
export type Activity = (typeof Activities)[number];
export type Avatar = (typeof Avatars)[number];
export type ProfileColor = (typeof ProfileColors)[number];

export interface Profile {
  avatar: Avatar;
  nickname: string;
  color: ProfileColor;
  mood: Mood;
  activity: Activity;
  expires: Time;
  updated: Time;
}

// Day kinds and the pet's words, from config/shared/protocol-words.json and pet.json.
export { DayKinds, PetCareKinds, PetDecorations, PetKinds };
export type DayKind = (typeof DayKinds)[number];
export const ReminderDays = [0, 1, 3, 7] as const;

export interface SharedDay {
  id: Uuid;
  title: string;
  date: DateText;
  kind: DayKind;
  annual: boolean;
  remind: (typeof ReminderDays)[number];
  accepted: boolean;
  creator: UserId;
}

export interface WeatherData {
  temperature: number;
  code: number;
  at: Time;
  fetched: Time;
}

export interface Place {
  cityId: string | null;
  weather: boolean;
  distance: boolean;
  weatherStatus?: string;
  weatherData?: WeatherData;
}

export interface Consents {
  chatAI: boolean;
  tasks: boolean;
}

export interface RoomMessage {
  id: Uuid;
  sender: UserId;
  text: string;
  at: Time;
  citations: Uuid[];
}

export interface RoomMemory {
  id: Uuid;
  text: string;
  creator: UserId;
  accepted: boolean;
}

export const TaskPhases = ["draft", "pending", "active", "declined", "closed", "agreed"] as const;

export interface RoomTask {
  id: Uuid;
  mine: boolean;
  phase: (typeof TaskPhases)[number];
  at: Time;
  goal: string;
  turns: Array<{ role: string; text: string }>;
  shares: Array<{ from: UserId; text: string }>;
  proposal?: { from: UserId; text: string };
  agreement?: string;
}

export type Suggestion =
  | { kind: "memory"; text: string; sources: Uuid[] }
  // `malformed`: the suggested day was not in the form of a proposed day (a member too many, or
  // a kind, repeat or reminder out of its range); it is shown but can never be proposed.
  | { kind: "day"; day: ProposedDay; sources: Uuid[]; malformed?: true };

export type ProposedDay = Pick<SharedDay, "title" | "date" | "kind" | "annual" | "remind">;

export type PetCareKind = (typeof PetCareKinds)[number];
export type PetDecoration = (typeof PetDecorations)[number];

export interface PetPhoto {
  id: Uuid;
  at: Time;
  kind: (typeof PetKinds)[number];
  name: string;
  decoration: PetDecoration;
  profiles?: Profile[];
}

export interface SharedPet {
  kind: (typeof PetKinds)[number];
  name: string;
  experience: number;
  accepted: boolean;
  creator: UserId;
  care: Record<UserId, PetCareKind[]>;
  decoration: PetDecoration;
  day: DateText;
  last?: { kind: PetCareKind; at: Time };
  photos?: PetPhoto[];
  // The service sent a pet that lacks the members the house cannot guess (kind, name, growth,
  // adoption state, proposer, day): the house shows a placeholder instead of acting on it.
  malformed?: true;
}

export interface Room {
  self: UserId;
  mine: Consents;
  peer: Consents;
  aiReady: boolean;
  quota: { used: number; limit: number };
  busy: boolean;
  error?: string;
  chat: RoomMessage[];
  search?: RoomMessage[];
  memories: RoomMemory[];
  tasks: RoomTask[];
  suggestions?: Suggestion[];
  pet?: SharedPet;
}

export interface GameRound {
  question: string;
  ownChoice?: number;
  peerAnswered: boolean;
  revealed?: { mine: number; peer: number; match: boolean };
}

export interface Game {
  id: Uuid;
  phase: "invited" | "playing" | "finished" | "declined" | "cancelled";
  isCreator: boolean;
  at: Time;
  expires: Time;
  round: number;
  matches: number;
  rounds: GameRound[];
}

export const PlantKinds = ["daisy", "rose", "sunflower"] as const;

export interface Plant {
  id: Uuid;
  name: string;
  kind: (typeof PlantKinds)[number];
  phase: string;
  isCreator: boolean;
  at: Time;
  plantedAt: Time;
  waters: number;
  mineToday: boolean;
  peerToday: boolean;
}

export interface Garden {
  day: DateText;
  album: unknown[];
  plant?: Plant;
}

// The pens, widths and sheet of a drawing, from config/shared/drawing.json.
export const StrokeColors = DrawingTable.pens;
export const StrokeWidths = DrawingTable.widths;
export const DRAWING_WIDTH = DrawingTable.width;
export const DRAWING_HEIGHT = DrawingTable.height;

export interface Stroke {
  color: (typeof StrokeColors)[number];
  width: (typeof StrokeWidths)[number];
  points: Array<[number, number]>;
}

export interface Drawing {
  strokes: Stroke[];
}

export interface Action {
  id: Uuid;
  pairId: string;
  kind: ActionKind;
  text?: string;
  drawing?: Drawing;
  at: Time;
  expires: Time;
}

export interface PairRequest {
  id: Uuid;
  role: string;
  phrase: string;
}

export interface Delivery {
  id: Uuid;
  at: Time;
  count: number;
}

export interface Outbound {
  id: Uuid;
  kind: ActionKind;
  at: Time;
}

export const ReceiptPhases = ["sending", "stored", "accepted", "received", "shown", "failed"] as const;
export type ReceiptPhase = (typeof ReceiptPhases)[number];

export interface Snapshot {
  connected: boolean;
  connecting?: boolean;
  dnd: boolean;
  receive: boolean;
  server: string;
  error?: string;
  notice?: string;
  traceId?: string;
  ticket?: string;
  paired?: { id: string; peerId: UserId };
  profile?: Profile;
  peerProfile?: Profile;
  days?: SharedDay[];
  place?: Place;
  peerPlace?: Place;
  game?: Game;
  garden?: Garden;
  room?: Room;
  peerOnline?: boolean;
  peerAvailable?: boolean;
  actions: Action[];
  receipts: Record<Uuid, ReceiptPhase>;
  receiptOrder: Uuid[];
  reads?: Uuid[];
  replied?: Uuid[];
  delivery?: Delivery;
  outbound?: Outbound;
  code?: string;
  codeExpires?: number;
  request?: PairRequest;
}

// A relay service on this computer, as the service address field shows in its example.
export const DEFAULT_SERVER = "http://127.0.0.1:4318";

export function defaultSnapshot(server: string = DEFAULT_SERVER): Snapshot {
  return { connected: false, dnd: false, receive: true, actions: [], receipts: {}, receiptOrder: [], server };
}

export function defaultProfile(): Profile {
  return { avatar: "cloud", nickname: "小云朵", color: "peach", mood: "normal", activity: "free", expires: 0, updated: 0 };
}

// The table's busy activities ("meeting" and "rest") hold back instant interactions; a missing
// profile is never busy.
export function isBusy(profile: Profile | null | undefined): boolean {
  return profile != null && (BusyActivities as readonly Activity[]).includes(profile.activity);
}

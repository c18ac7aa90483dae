// Tolerant readers of the records the relay service sends: each takes what arrives and returns
// a record of the snapshot's types. They normalise instead of rejecting: a member without its
// form takes the value a fresh record has (profiles: ../profile-reader), an item of a list that
// is no record at all is left out, and members beyond those listed are not carried.
import { ActionKinds } from "../action-kinds";
import {
  DayKinds,
  PetCareKinds,
  PetDecorations,
  PetKinds,
  PlantKinds,
  ReminderDays,
  StrokeColors,
  StrokeWidths,
  TaskPhases,
  type Action,
  type Consents,
  type Drawing,
  type Game,
  type GameRound,
  type Garden,
  type PairRequest,
  type PetPhoto,
  type Place,
  type Plant,
  type ProposedDay,
  type Room,
  type RoomMemory,
  type RoomMessage,
  type RoomTask,
  type SharedDay,
  type SharedPet,
  type Snapshot,
  type Stroke,
  type Suggestion,
  type WeatherData,
} from "../records";
import {
  finite,
  flag,
  listOf,
  mapOf,
  members,
  oneOf,
  optionalFinite,
  optionalListOf,
  optionalOneOf,
  optionalRecord,
  optionalText,
  optionalWholeIn,
  text,
  textItem,
  wholeIn,
  withoutAbsent,
  type Raw,
} from "./read-fields";
import { isObject } from "../../base/is-object";
import { readProfile } from "../profile-reader";

// Reads an item of a list: records only, others are left out.
function item<T>(read: (raw: Raw) => T | undefined) {
  return (value: unknown): T | undefined => (isObject(value) ? read(value) : undefined);
}

const GAME_PHASES = ["invited", "playing", "finished", "declined", "cancelled"] as const;

export function readPaired(raw: Raw): Snapshot["paired"] {
  // A pairing is known by its id; without one the device counts as not paired.
  if (typeof raw.id !== "string") return undefined;
  return { id: raw.id, peerId: text(raw.peerId) };
}

export function readSharedDay(raw: Raw): SharedDay {
  return {
    id: text(raw.id),
    title: text(raw.title),
    date: text(raw.date),
    kind: oneOf(DayKinds, raw.kind, "together"),
    annual: flag(raw.annual),
    remind: oneOf(ReminderDays, raw.remind, 0),
    accepted: flag(raw.accepted),
    creator: text(raw.creator),
  };
}

export const readDays = (value: unknown): SharedDay[] => listOf(value, item(readSharedDay));

function readWeather(raw: Raw): WeatherData {
  return { temperature: finite(raw.temperature), code: finite(raw.code), at: finite(raw.at), fetched: finite(raw.fetched) };
}

export function readPlace(raw: Raw): Place {
  return withoutAbsent({
    cityId: typeof raw.cityId === "string" ? raw.cityId : null,
    weather: flag(raw.weather),
    distance: flag(raw.distance),
    weatherStatus: optionalText(raw.weatherStatus),
    weatherData: optionalRecord(raw.weatherData, readWeather),
  });
}

function readConsents(value: unknown): Consents {
  const raw = members(value);
  return { chatAI: flag(raw.chatAI), tasks: flag(raw.tasks) };
}

function readRoomMessage(raw: Raw): RoomMessage {
  return {
    id: text(raw.id),
    sender: text(raw.sender),
    text: text(raw.text),
    at: finite(raw.at),
    citations: listOf(raw.citations, textItem),
  };
}

function readMemory(raw: Raw): RoomMemory {
  return { id: text(raw.id), text: text(raw.text), creator: text(raw.creator), accepted: flag(raw.accepted) };
}

function readShare(raw: Raw): { from: string; text: string } {
  return { from: text(raw.from), text: text(raw.text) };
}

function readTask(raw: Raw): RoomTask {
  return withoutAbsent({
    id: text(raw.id),
    mine: flag(raw.mine),
    phase: oneOf(TaskPhases, raw.phase, "draft"),
    at: finite(raw.at),
    goal: text(raw.goal),
    turns: listOf(raw.turns, item((t) => ({ role: text(t.role), text: text(t.text) }))),
    shares: listOf(raw.shares, item(readShare)),
    proposal: optionalRecord(raw.proposal, readShare),
    agreement: optionalText(raw.agreement),
  });
}

function readProposedDay(raw: Raw): ProposedDay {
  const { title, date, kind, annual, remind } = readSharedDay(raw);
  return { title, date, kind, annual, remind };
}

const PROPOSED_DAY_MEMBERS = ["title", "date", "kind", "annual", "remind"];

// Whether reading changed anything but the texts the user may still correct (title and date).
function dayReadAsSent(raw: Raw, day: ProposedDay): boolean {
  return (
    Object.keys(raw).every((key) => PROPOSED_DAY_MEMBERS.includes(key)) &&
    raw.kind === day.kind &&
    raw.annual === day.annual &&
    raw.remind === day.remind
  );
}

// A suggestion of a kind this client does not know is left out.
function readSuggestion(raw: Raw): Suggestion | undefined {
  const sources = listOf(raw.sources, textItem);
  if (raw.kind === "memory") return { kind: "memory", text: text(raw.text), sources };
  if (raw.kind !== "day") return undefined;
  const rawDay = members(raw.day);
  const day = readProposedDay(rawDay);
  return dayReadAsSent(rawDay, day) ? { kind: "day", day, sources } : { kind: "day", day, sources, malformed: true };
}

const careKinds = (value: unknown) => listOf(value, (k) => optionalOneOf(PetCareKinds, k));

function readPhoto(raw: Raw): PetPhoto {
  return withoutAbsent({
    id: text(raw.id),
    at: finite(raw.at),
    kind: oneOf(PetKinds, raw.kind, "cat"),
    name: text(raw.name),
    decoration: oneOf(PetDecorations, raw.decoration, "none"),
    profiles: optionalListOf(raw.profiles, item(readProfile)),
  });
}

// Whether a pet record carries, in their form, the members that decide what the house offers.
function petReadable(raw: Raw): boolean {
  return (
    (PetKinds as readonly unknown[]).includes(raw.kind) &&
    typeof raw.name === "string" &&
    typeof raw.experience === "number" &&
    Number.isFinite(raw.experience) &&
    typeof raw.accepted === "boolean" &&
    typeof raw.creator === "string" &&
    typeof raw.day === "string"
  );
}

function readPet(raw: Raw): SharedPet {
  return withoutAbsent({
    kind: oneOf(PetKinds, raw.kind, "cat"),
    name: text(raw.name),
    experience: finite(raw.experience),
    accepted: flag(raw.accepted),
    creator: text(raw.creator),
    care: mapOf(raw.care, careKinds),
    decoration: oneOf(PetDecorations, raw.decoration, "none"),
    day: text(raw.day),
    last: optionalRecord(raw.last, (l) => {
      const kind = optionalOneOf(PetCareKinds, l.kind);
      return kind === undefined ? undefined : { kind, at: finite(l.at) };
    }),
    photos: optionalListOf(raw.photos, item(readPhoto)),
    malformed: petReadable(raw) ? undefined : (true as const),
  });
}

// A pet that is there but no record at all reads as a malformed one; null counts as none.
function readRoomPet(value: unknown): SharedPet | undefined {
  if (value === undefined || value === null) return undefined;
  return readPet(members(value));
}

export function readRoom(raw: Raw): Room {
  const quota = members(raw.quota);
  return withoutAbsent({
    self: text(raw.self),
    mine: readConsents(raw.mine),
    peer: readConsents(raw.peer),
    aiReady: flag(raw.aiReady),
    quota: { used: finite(quota.used), limit: finite(quota.limit) },
    busy: flag(raw.busy),
    error: optionalText(raw.error),
    chat: listOf(raw.chat, item(readRoomMessage)),
    search: optionalListOf(raw.search, item(readRoomMessage)),
    memories: listOf(raw.memories, item(readMemory)),
    tasks: listOf(raw.tasks, item(readTask)),
    suggestions: optionalListOf(raw.suggestions, item(readSuggestion)),
    pet: readRoomPet(raw.pet),
  });
}

function readRound(raw: Raw): GameRound {
  return withoutAbsent({
    question: text(raw.question),
    ownChoice: optionalWholeIn(raw.ownChoice, 0, 3),
    peerAnswered: flag(raw.peerAnswered),
    revealed: optionalRecord(raw.revealed, (r) => ({
      mine: wholeIn(r.mine, 0, 3, 0),
      peer: wholeIn(r.peer, 0, 3, 0),
      match: flag(r.match),
    })),
  });
}

export function readGame(raw: Raw): Game {
  return {
    id: text(raw.id),
    phase: oneOf(GAME_PHASES, raw.phase, "cancelled"),
    isCreator: flag(raw.isCreator),
    at: finite(raw.at),
    expires: finite(raw.expires),
    round: wholeIn(raw.round, 0, 2, 0),
    matches: wholeIn(raw.matches, 0, 3, 0),
    // A round keeps its place even when it is no record: `round` counts positions, so a round
    // left out would put the next question in its place. Such a round names no question.
    rounds: listOf(raw.rounds, (r) => readRound(members(r))),
  };
}

function readPlant(raw: Raw): Plant {
  return {
    id: text(raw.id),
    name: text(raw.name),
    kind: oneOf(PlantKinds, raw.kind, "daisy"),
    phase: text(raw.phase),
    isCreator: flag(raw.isCreator),
    at: finite(raw.at),
    plantedAt: finite(raw.plantedAt),
    waters: finite(raw.waters),
    mineToday: flag(raw.mineToday),
    peerToday: flag(raw.peerToday),
  };
}

export function readGarden(raw: Raw): Garden {
  // The album's items are read by nothing: they are carried as they came.
  return withoutAbsent({
    day: text(raw.day),
    album: Array.isArray(raw.album) ? raw.album : [],
    plant: optionalRecord(raw.plant, readPlant),
  });
}

function readPoint(value: unknown): [number, number] | undefined {
  if (!Array.isArray(value) || value.length !== 2) return undefined;
  const [x, y] = value as unknown[];
  return typeof x === "number" && Number.isFinite(x) && typeof y === "number" && Number.isFinite(y) ? [x, y] : undefined;
}

function readStroke(raw: Raw): Stroke {
  return {
    color: oneOf(StrokeColors, raw.color, StrokeColors[0]),
    width: oneOf(StrokeWidths, raw.width, StrokeWidths[0]),
    points: listOf(raw.points, readPoint),
  };
}

function readDrawing(raw: Raw): Drawing {
  return { strokes: listOf(raw.strokes, item(readStroke)) };
}

// An action is known by its id and kind: without them it can be neither shown nor acknowledged,
// and it is left out.
export function readAction(raw: Raw): Action | undefined {
  const kind = optionalOneOf(ActionKinds, raw.kind);
  if (typeof raw.id !== "string" || kind === undefined) return undefined;
  return withoutAbsent({
    id: raw.id,
    pairId: text(raw.pairId),
    kind,
    text: optionalText(raw.text),
    drawing: optionalRecord(raw.drawing, readDrawing),
    at: finite(raw.at),
    expires: finite(raw.expires),
  });
}

export const readActions = (value: unknown): Action[] => listOf(value, item(readAction));

export function readPairRequest(raw: Raw): PairRequest {
  return { id: text(raw.id), role: text(raw.role), phrase: text(raw.phrase) };
}

// Sample data that fills a page opened in a plain browser with `preview=companion`, so the
// panel can be looked at without the desktop program.
import { defaultProfile, defaultSnapshot, type Snapshot } from "./records";

export function previewSnapshot(query: URLSearchParams, now: number = Date.now()): Snapshot {
  const base = defaultSnapshot();
  return {
    ...base,
    paired: { id: "preview", peerId: "preview" },
    room: {
      self: "preview",
      mine: { chatAI: false, tasks: false },
      peer: { chatAI: false, tasks: false },
      aiReady: false,
      quota: { used: 0, limit: 20 },
      busy: false,
      chat: [],
      memories: [],
      tasks: [],
    },
    profile: defaultProfile(),
    place: {
      cityId: "hangzhou",
      weather: true,
      distance: true,
      weatherStatus: "ready",
      weatherData: { temperature: 23, code: 2, at: now, fetched: now },
    },
    peerPlace: {
      cityId: "shanghai",
      weather: true,
      distance: true,
      weatherStatus: "ready",
      weatherData: { temperature: 21, code: 61, at: now, fetched: now },
    },
    garden: {
      day: "2026-10-11",
      album: [],
      plant: {
        id: "preview-flower",
        name: "我们的小太阳",
        kind: "sunflower",
        phase: "growing",
        isCreator: true,
        at: now,
        plantedAt: now,
        waters: 9,
        mineToday: false,
        peerToday: true,
      },
    },
    game: {
      id: "preview-game",
      phase: "playing",
      isCreator: true,
      at: now,
      expires: now + 86_400_000,
      round: 1,
      matches: 1,
      rounds: [
        { question: "weekend", ownChoice: 0, peerAnswered: true, revealed: { mine: 0, peer: 0, match: true } },
        { question: "comfort", peerAnswered: true },
        { question: "trip", peerAnswered: false },
      ],
    },
    peerProfile: {
      avatar: query.get("avatar") === "cool-cat" ? "cool-cat" : "cloud",
      nickname: "桃桃",
      color: "peach",
      mood: "miss",
      activity: "focus",
      expires: 0,
      updated: 0,
    },
  };
}

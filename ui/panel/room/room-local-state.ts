// What the user typed, chose or waits for in the shared room. It is held above the choice
// between the room and its placeholder, by a component keyed by the pairing, so it survives a
// room that is briefly missing and is emptied only when the pairing changes.
import { useState } from "react";
import type { Snapshot } from "../../session/records";
import type { PendingChat } from "./chat-draft";
import type { PendingConsents } from "./consent-choice";
import { useRoomFolds } from "./room-folds";
import type { RoomTab } from "./room-sections";
import { searchObserved, type SearchRequest } from "./search-answer";

// `s` is the snapshot the room shows.
export function useRoomLocalState(s: Snapshot) {
  const [tab, setTab] = useState<RoomTab>("chat");
  const { folds, setFold } = useRoomFolds(s.room);
  const [draft, setDraft] = useState("");
  const [pendingChat, setPendingChat] = useState<PendingChat | undefined>();
  const [query, setQuery] = useState("");
  const [searchMode, setSearchMode] = useState(false);
  const [searchRequest, setSearchRequest] = useState<SearchRequest | undefined>();
  const [memoryDraft, setMemoryDraft] = useState("");
  const [goalDraft, setGoalDraft] = useState("");
  const [selectedTask, setSelectedTask] = useState("");
  const [pendingConsents, setPendingConsents] = useState<PendingConsents>({});

  // Each snapshot tells whether the last search or jump was answered or failed.
  const [observed, setObserved] = useState(s);
  if (observed !== s) {
    setObserved(s);
    setSearchRequest((request) => request && searchObserved(request, s.room?.search, s.error));
  }
  return {
    tab, setTab,
    folds, setFold,
    draft, setDraft,
    pendingChat, setPendingChat,
    query, setQuery,
    searchMode, setSearchMode,
    searchRequest, setSearchRequest,
    memoryDraft, setMemoryDraft,
    goalDraft, setGoalDraft,
    selectedTask, setSelectedTask,
    pendingConsents, setPendingConsents,
  };
}

export type RoomLocalState = ReturnType<typeof useRoomLocalState>;

// What the room's tabs do with the user's input: send a chat message, search or jump to a
// message, change a consent, propose a memory. The boxes that sent something empty themselves
// once the service shows it, and pending consents settle when the room reports them.
import { useEffect } from "react";
import { randomUuid } from "../../session/uuid";
import type { Room } from "../../session/records";
import { chatArrived } from "./chat-draft";
import { consentRequest, settleConsents, type ConsentKey } from "./consent-choice";
import type { RoomBlockProps } from "./room-block-props";
import type { RoomLocalState } from "./room-local-state";
import { searchFailed, searchSent } from "./search-answer";
import { useSentBox } from "./use-sent-box";

// My own memories with this text.
const ownMemories = (room: Room, text: string) => room.memories.filter((m) => m.creator === room.self && m.text === text).length;

type SearchCommand = { op: "chat.search"; query: string } | { op: "chat.locate"; id: string };

export function useRoomActions({ s, room, send }: RoomBlockProps, local: RoomLocalState) {
  const { draft, setDraft, pendingChat, setPendingChat, setSearchMode, setSearchRequest } = local;
  const { memoryDraft, setMemoryDraft, pendingConsents, setPendingConsents, setTab } = local;

  // The chat box empties when the message it sent arrives, unless more was typed since.
  useEffect(() => {
    if (!pendingChat || !chatArrived(pendingChat, room.chat, room.self)) return;
    if (draft === pendingChat.draft) setDraft("");
    setPendingChat(undefined);
  }, [room.chat, room.self, pendingChat, draft]);

  // The memory box likewise, when a memory of mine has its text.
  const memorySent = useSentBox(memoryDraft, setMemoryDraft, (text) => ownMemories(room, text), true);

  const { chatAI, tasks } = room.mine;
  useEffect(() => setPendingConsents((pending) => settleConsents(pending, { chatAI, tasks })), [chatAI, tasks]);

  const sendChat = () => {
    const text = draft.trim();
    if (text === "") return;
    const id = randomUuid();
    setPendingChat({ id, text, draft });
    void send({ op: "chat.send", id, text });
  };

  const ask = (command: SearchCommand) => {
    setSearchMode(true);
    const request = searchSent(room.search, s.error);
    setSearchRequest(request);
    send(command).catch(() => setSearchRequest((current) => (current === request ? searchFailed(current) : current)));
  };
  const locate = (id: string) => ask({ op: "chat.locate", id });

  const changeConsent = (key: ConsentKey, value: boolean) => {
    const request = consentRequest(room.mine, pendingConsents, key, value);
    setPendingConsents((pending) => ({ ...pending, [key]: value }));
    send(request).catch(() =>
      setPendingConsents((pending) => {
        const { [key]: _dropped, ...rest } = pending;
        return pending[key] === value ? rest : pending;
      }),
    );
  };

  const propose = () => {
    memorySent();
    void send({ op: "memory.propose", text: memoryDraft });
  };

  // A memory's source: the chat tab, jumped to the message it came from.
  const showSource = (id: string) => {
    setTab("chat");
    locate(id);
  };

  return { sendChat, search: () => ask({ op: "chat.search", query: local.query }), locate, changeConsent, propose, showSource };
}

export type RoomActions = ReturnType<typeof useRoomActions>;

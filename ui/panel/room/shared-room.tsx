// The couple's shared room: one card with the chat (and the mail box holding the note composer
// and the inbox), the "we" tab with consents and memories, and the pet tab.
import "./room.css";
import { useEffect, type ReactNode } from "react";
import { unreadLetters } from "../../session/unread-letters";
import { roomErrorText } from "../../session/error-messages";
import type { Room, Snapshot } from "../../session/records";
import { randomUuid } from "../../session/uuid";
import type { Send } from "../compose-state";
import { Card, CardBoundary, CardFallback } from "../card-boundary";
import { SharedDaysSection } from "../days/shared-days-section";
import { GameFold } from "../game/game-fold";
import { statusLine } from "../presence";
import { ChatBlock } from "./chat-block";
import { chatArrived } from "./chat-draft";
import { ConsentFold } from "./consent-fold";
import { consentRequest, settleConsents, type ConsentKey } from "./consent-choice";
import { useHeldView } from "./held-room";
import { hasNewInvitation, IcebreakerFold } from "./icebreaker-fold";
import { MemoriesBlock } from "./memories-block";
import { PetHouse } from "../pet-house/pet-house";
import { useRoomLocalState, type RoomLocalState } from "./room-local-state";
import { tabOfSection, type RoomTab, type SectionRequest } from "./room-sections";
import { searchFailed, searchSent, shownSearch } from "./search-answer";
import { useSectionRequest } from "./use-section-request";
import { useSentBox } from "./use-sent-box";

export const ROOM_HEADING = "我们的小空间";

interface Props {
  s: Snapshot;
  send: Send;
  // The note composer and the inbox, shown in the chat tab's mail box.
  children?: ReactNode;
  // The weather sharing, shown in the pet tab with the snapshot the room shows.
  weather?: (shown: Snapshot) => ReactNode;
  // The section last asked for and not yet shown (the panel may ask before the room is there),
  // and what to call once it is shown.
  request?: SectionRequest;
  onRequestShown?: () => void;
}

export function SharedRoom(props: Props) {
  if (!props.s.paired) return null;
  // Everything typed, chosen or waited for belongs to one pairing: a new one starts afresh.
  return <PairedRoom key={props.s.paired.id} {...props} />;
}

function PairedRoom({ s: current, ...props }: Props) {
  const s = useHeldView(current);
  const local = useRoomLocalState(s);
  if (s.room) return <RoomCard {...props} s={s} room={s.room} local={local} />;
  return (
    <section className="card" id="room">
      <h2>{ROOM_HEADING}</h2>
      {/* Only a connected service can tell that it has no room; until then the room is awaited. */}
      <p className="muted">{s.connected ? "聊天、AI与养宠物需要新版联机服务；当前连接的服务还未提供这些功能。" : statusLine(s)}</p>
    </section>
  );
}

const TABS: ReadonlyArray<readonly [RoomTab, string]> = [
  ["chat", "聊天"],
  ["pet", "宠物"],
  ["we", "我们"],
];

// My own memories with this text.
const ownMemories = (room: Room, text: string) => room.memories.filter((m) => m.creator === room.self && m.text === text).length;

function RoomCard({ s, room, send, children, weather, request, onRequestShown, local }: Props & { room: Room; local: RoomLocalState }) {
  const { tab, setTab, mailOpen, setMailOpen, draft, setDraft, pendingChat, setPendingChat, query, setQuery } = local;
  const { searchMode, setSearchMode, searchRequest, setSearchRequest, memoryDraft, setMemoryDraft } = local;
  const { goalDraft, setGoalDraft, selectedTask, setSelectedTask, pendingConsents, setPendingConsents } = local;

  useSectionRequest(request, onRequestShown, (section) => {
    if (section === "inbox") setMailOpen(true);
    setTab(tabOfSection(section));
  });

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

  const ask = (command: { op: "chat.search"; query: string } | { op: "chat.locate"; id: string }) => {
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

  const unread = unreadLetters(s.actions, new Set(s.reads)) > 0;
  return (
    <section className="card room-panel" id="room">
      <p className="eyebrow">把日常，也放在一起</p>
      <h2>{ROOM_HEADING}</h2>
      <nav className="room-tabs" aria-label="小空间导航">
        {TABS.map(([name, label]) => (
          <button key={name} type="button" className={tab === name ? "selected" : undefined} onClick={() => setTab(name)}>
            {label}
            {name === "chat" && hasNewInvitation(room) ? " · 新邀请" : ""}
          </button>
        ))}
      </nav>
      {room.busy ? (
        <p className="notice" role="status">
          小助手正在认真想，稍等一下…
        </p>
      ) : null}
      {room.error !== undefined ? (
        <p className="error" role="alert">
          {roomErrorText(room.error)}
        </p>
      ) : null}
      {tab === "chat" ? (
        <>
          <ChatBlock
            s={s}
            room={room}
            send={send}
            draft={draft}
            onDraft={setDraft}
            onSubmit={sendChat}
            query={query}
            onQuery={setQuery}
            searchMode={searchMode}
            found={shownSearch(searchRequest, room.search)}
            onSearch={() => ask({ op: "chat.search", query })}
            onLeaveSearch={() => setSearchMode(false)}
            onLocate={locate}
          />
          <IcebreakerFold s={s} room={room} send={send} goal={goalDraft} onGoal={setGoalDraft} selected={selectedTask} onSelect={setSelectedTask} />
          <details className="ritual-mail" open={mailOpen} onToggle={(e) => setMailOpen(e.currentTarget.open)}>
            <summary>写纸条 / 画一画 · 信箱{unread ? " · 有未读心意" : ""}</summary>
            {children}
          </details>
        </>
      ) : null}
      {tab === "pet" ? (
        <CardBoundary resetKey={s} fallback={<CardFallback />}>
          <PetHouse r={room} s={s} send={send} disabled={!s.connected} />
        </CardBoundary>
      ) : null}
      {tab === "pet" ? <CardBoundary resetKey={s} fallback={<CardFallback />}>{weather?.(s)}</CardBoundary> : null}
      {tab === "pet" ? <GameFold s={s} send={send} /> : null}
      {tab === "we" ? (
        <>
          <ConsentFold s={s} room={room} onChange={changeConsent} />
          <Card resetKey={s} id="days">
            <SharedDaysSection s={s} send={send} />
          </Card>
          <MemoriesBlock
            s={s}
            room={room}
            send={send}
            draft={memoryDraft}
            onDraft={setMemoryDraft}
            onPropose={propose}
            onSource={(id) => {
              setTab("chat");
              locate(id);
            }}
          />
        </>
      ) : null}
    </section>
  );
}

// The couple's shared room: one card with the chat (and the mail box holding the note composer
// and the inbox), the "we" tab with consents and memories, and the pet tab.
import "./room.css";
import type { ReactNode } from "react";
import { roomErrorText } from "../../session/error-messages";
import type { Room, Snapshot } from "../../session/records";
import type { Send } from "../compose-state";
import { statusLine } from "../presence";
import { ChatTab } from "./chat-tab";
import { useHeldView } from "./held-room";
import { hasNewInvitation } from "./icebreaker-fold";
import { PetTab } from "./pet-tab";
import { useRoomLocalState, type RoomLocalState } from "./room-local-state";
import { tabOfSection, type RoomTab, type SectionRequest } from "./room-sections";
import { useRoomActions } from "./use-room-actions";
import { useSectionRequest } from "./use-section-request";
import { WeTab } from "./we-tab";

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

function RoomCard({ s, room, send, children, weather, request, onRequestShown, local }: Props & { room: Room; local: RoomLocalState }) {
  const { tab, setTab, setFold } = local;
  useSectionRequest(request, onRequestShown, (section) => {
    if (section === "inbox") setFold("mail", true);
    setTab(tabOfSection(section));
  });
  const actions = useRoomActions({ s, room, send }, local);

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
        <ChatTab s={s} room={room} send={send} local={local} actions={actions}>
          {children}
        </ChatTab>
      ) : null}
      {tab === "pet" ? <PetTab s={s} room={room} send={send} weather={weather} local={local} /> : null}
      {tab === "we" ? <WeTab s={s} room={room} send={send} local={local} actions={actions} /> : null}
    </section>
  );
}

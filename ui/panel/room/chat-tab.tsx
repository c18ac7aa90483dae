// The room's chat tab: the chat with its search, the icebreaker fold and the mail box that
// holds the note composer and the inbox.
import type { ReactNode } from "react";
import { unreadLetters } from "../../session/unread-letters";
import { ChatBlock } from "./chat-block";
import { IcebreakerFold } from "./icebreaker-fold";
import type { RoomBlockProps } from "./room-block-props";
import type { RoomLocalState } from "./room-local-state";
import { shownSearch } from "./search-answer";
import type { RoomActions } from "./use-room-actions";

interface Props extends RoomBlockProps {
  local: RoomLocalState;
  actions: RoomActions;
  // The note composer and the inbox.
  children?: ReactNode;
}

export function ChatTab({ s, room, send, local, actions, children }: Props) {
  const unread = unreadLetters(s.actions, new Set(s.reads)) > 0;
  return (
    <>
      <ChatBlock
        s={s}
        room={room}
        send={send}
        draft={local.draft}
        onDraft={local.setDraft}
        onSubmit={actions.sendChat}
        query={local.query}
        onQuery={local.setQuery}
        searchMode={local.searchMode}
        found={shownSearch(local.searchRequest, room.search)}
        onSearch={actions.search}
        onLeaveSearch={() => local.setSearchMode(false)}
        onLocate={actions.locate}
      />
      <IcebreakerFold
        s={s}
        room={room}
        send={send}
        open={local.folds.icebreaker}
        onOpen={(open) => local.setFold("icebreaker", open)}
        goal={local.goalDraft}
        onGoal={local.setGoalDraft}
        selected={local.selectedTask}
        onSelect={local.setSelectedTask}
      />
      <details className="ritual-mail" open={local.folds.mail} onToggle={(e) => local.setFold("mail", e.currentTarget.open)}>
        <summary>写纸条 / 画一画 · 信箱{unread ? " · 有未读心意" : ""}</summary>
        {children}
      </details>
    </>
  );
}

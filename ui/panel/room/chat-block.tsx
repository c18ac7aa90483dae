// The chat tab's conversation: search, the message list with citations and deletion, the
// compose form and the line with the assistant's daily quota.
import type { FormEvent } from "react";
import type { RoomMessage } from "../../session/records";
import { ConfirmButton } from "./confirm-button";
import { formatShortTime } from "./format-short-time";
import { CHAT_MAX, SEARCH_MAX } from "./room-limits";
import type { RoomBlockProps } from "./room-block-props";


interface Props extends RoomBlockProps {
  draft: string;
  onDraft: (text: string) => void;
  onSubmit: () => void;
  query: string;
  onQuery: (text: string) => void;
  searchMode: boolean;
  // What the list shows in search mode.
  found: readonly RoomMessage[];
  onSearch: () => void;
  onLeaveSearch: () => void;
  onLocate: (id: string) => void;
}

export function ChatBlock(props: Props) {
  const { s, room, draft, searchMode } = props;
  const list = searchMode ? props.found : room.chat;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onSubmit();
  };
  return (
    <div className="room-chat-block">
      <p className="muted">聊今天的小事，寄一张纸条，或请小助手帮你重新开口。聊天保留90天、每对1000条，显示最近40条。</p>
      <div className="row">
        <input
          type="search"
          aria-label="搜索聊天记录"
          placeholder="搜索聊天关键词"
          maxLength={SEARCH_MAX}
          value={props.query}
          onChange={(e) => props.onQuery(e.target.value)}
        />
        <button type="button" disabled={!s.connected} onClick={props.onSearch}>
          搜索
        </button>
        {searchMode ? (
          <button type="button" onClick={props.onLeaveSearch}>
            回到聊天
          </button>
        ) : null}
      </div>
      <div className="room-chat" aria-label="双人聊天记录">
        {list.length === 0 ? (
          <p className="muted">{searchMode ? "还没有找到对应消息，或原消息已经删除、过期。" : "从今天的小事开始聊吧。"}</p>
        ) : (
          list.map((message, index) => <ChatMessage key={`${message.id}:${index}`} {...props} message={message} />)
        )}
      </div>
      <form onSubmit={submit}>
        <label className="field-label">
          想说的话
          <textarea
            aria-label="聊天内容"
            maxLength={CHAT_MAX}
            placeholder="今天有什么想和TA说的？"
            value={draft}
            onChange={(e) => props.onDraft(e.target.value)}
          />
        </label>
        <div className="row">
          <button type="submit" className="primary" disabled={!s.connected || draft.trim() === ""}>
            发送
          </button>
        </div>
      </form>
      <p className="muted">
        AI共同额度：今天 {room.quota.used}/{room.quota.limit} 次。
        {room.mine.chatAI && room.peer.chatAI ? "回答与建议请结合实际情况确认。" : "双方在「我们」的AI授权中开启后可使用。"}
      </p>
    </div>
  );
}

function ChatMessage({ s, room, send, message, onLocate }: Props & { message: RoomMessage }) {
  const mine = message.sender === room.self;
  const assistant = message.sender === "assistant";
  const nickname = s.peerProfile?.nickname;
  const name = assistant ? "小助手 · AI" : mine ? "我" : nickname ? nickname : "TA";
  const classes = ["room-message", mine ? "mine" : "", assistant ? "assistant" : ""].filter(Boolean).join(" ");
  return (
    <article id={`message-${message.id}`} className={classes}>
      <small>
        {name} · {formatShortTime(message.at)}
      </small>
      <p>{message.text}</p>
      {message.citations.map((id, index) => (
        <button key={`${id}:${index}`} type="button" className="text-button" onClick={() => onLocate(id)}>
          查看引用消息 ↗
        </button>
      ))}
      {mine || assistant ? (
        <ConfirmButton
          label="删除"
          className="text-button"
          message="删除这条消息？本次配对的AI历史回答也会一并清理。"
          disabled={!s.connected}
          onConfirm={() => void send({ op: "chat.delete", id: message.id })}
        />
      ) : null}
    </article>
  );
}

// The "we" tab's memories: the assistant's suggestions, the memories both partners keep and the
// box that proposes a new one.
import { CARD_PLACEHOLDER, CardBoundary } from "../card-boundary";
import { assistantAvailable, assistRequest } from "./assistant";
import { ConfirmButton } from "./confirm-button";
import { MEMORY_MAX } from "./room-limits";
import { SuggestionCard } from "./suggestion-card";
import type { RoomBlockProps } from "./room-block-props";
import type { SharedDay } from "../../session/records";

// One list for a snapshot without days, so renders between snapshots are no change of the days
// a suggestion card waits on.
const NO_DAYS: readonly SharedDay[] = [];

interface Props extends RoomBlockProps {
  draft: string;
  onDraft: (text: string) => void;
  onPropose: () => void;
  onSource: (id: string) => void;
}

export function MemoriesBlock({ s, room, send, draft, onDraft, onPropose, onSource }: Props) {
  const offline = !s.connected;
  const assistOff = !assistantAvailable(s.connected, room);
  return (
    <div className="room-memories">
      <h3>记得你们的事</h3>
      <p className="muted">只从最近40条共同聊天整理，不做通用问答。建议经你核对提交，再由对方确认。</p>
      <div className="row">
        <button type="button" disabled={assistOff} onClick={() => void send(assistRequest("memory"))}>
          整理喜好与约定
        </button>
        <button type="button" disabled={assistOff} onClick={() => void send(assistRequest("dates"))}>
          提取纪念日
        </button>
      </div>
      {(room.suggestions ?? []).map((item) => {
        // A suggestion whose content changes starts as a fresh card.
        const key = JSON.stringify(item);
        return (
          <CardBoundary key={key} resetKey={item} fallback={<p className="muted">{CARD_PLACEHOLDER}</p>}>
            <SuggestionCard r={room} days={s.days ?? NO_DAYS} item={item} send={send} disabled={offline} onSource={onSource} />
          </CardBoundary>
        );
      })}
      <h3>我们都记得的小事</h3>
      <p className="muted">只有双方确认的记忆会提供给共同记忆与破冰AI，最多30条。任何一方都能删除。</p>
      {room.memories.map((memory, index) => {
        const own = memory.creator === room.self;
        return (
          <div key={`${memory.id}:${index}`} className="room-memory">
            <p>{memory.text}</p>
            <small>{memory.accepted ? "双方已确认" : own ? "等TA确认" : "TA邀请你确认"}</small>
            <div className="row">
              {!memory.accepted && !own ? (
                <button type="button" disabled={offline} onClick={() => void send({ op: "memory.accept", id: memory.id })}>
                  我也记得
                </button>
              ) : null}
              <ConfirmButton
                label="删除"
                message="删除这条共同记忆？"
                disabled={offline}
                onConfirm={() => void send({ op: "memory.delete", id: memory.id })}
              />
            </div>
          </div>
        );
      })}
      <label className="field-label">
        提议记住一件事
        <textarea maxLength={MEMORY_MAX} placeholder="例如：我们都喜欢清淡一点的晚餐" value={draft} onChange={(e) => onDraft(e.target.value)} />
      </label>
      <button type="button" disabled={offline || draft.trim() === ""} onClick={onPropose}>
        请TA一起确认
      </button>
    </div>
  );
}

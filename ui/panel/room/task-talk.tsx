// The private talk of one partner with the assistant: its turns, each of which may become the
// draft of a share while the task is active, and the box for the next turn.
import type { Room, RoomTask } from "../../session/records";
import { TASK_SHARE_MAX, TASK_TALK_MAX } from "./room-limits";

interface Props {
  t: RoomTask;
  r: Room;
  disabled: boolean;
  talk: string;
  onTalk: (talk: string) => void;
  onSendTalk: () => void;
  onPickShare: (share: string) => void;
}

export function TaskTalk({ t, r, disabled, talk, onTalk, onSendTalk, onPickShare }: Props) {
  const canTalk = (t.mine && t.phase === "draft") || t.phase === "active";
  const active = t.phase === "active";
  return (
    <>
      <h4>我和小助手的私聊</h4>
      <p className="muted">发送后，本次私聊会交给DeepSeek处理。另一方看不到全文；你的草稿和AI回复不会自动转达。</p>
      <div className="room-chat">
        {t.turns.length === 0 ? <p className="muted">{canTalk ? "从你愿意说的部分开始。" : "接受任务后，才开始私聊。"}</p> : null}
        {t.turns.map((turn, index) => (
          <article key={index} className={`room-message ${turn.role === "user" ? "mine" : "assistant"}`}>
            <small>{turn.role === "user" ? "我" : "小助手 · AI"}</small>
            <p>{turn.text}</p>
            {active ? (
              <button type="button" className="text-button" onClick={() => onPickShare(turn.text.slice(0, TASK_SHARE_MAX))}>
                选作待转达草稿
              </button>
            ) : null}
          </article>
        ))}
      </div>
      {canTalk ? (
        <>
          <label className="field-label">
            只和小助手说
            <textarea
              maxLength={TASK_TALK_MAX}
              placeholder="可以先说说发生了什么，以及你希望怎样沟通"
              value={talk}
              onChange={(e) => onTalk(e.target.value)}
            />
          </label>
          <button type="button" disabled={disabled || r.busy || !r.aiReady || talk.trim() === ""} onClick={onSendTalk}>
            和小助手聊聊
          </button>
        </>
      ) : null}
    </>
  );
}

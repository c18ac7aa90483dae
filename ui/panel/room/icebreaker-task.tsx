// One icebreaker task: the invitation, the private talk with the assistant, the texts each
// partner confirmed for passing on, and the small agreement that ends it.
import { useState } from "react";
import type { Room, RoomTask } from "../../session/records";
import type { Send } from "../compose-state";
import { ConfirmButton } from "./confirm-button";
import { formatShortTime } from "./format-short-time";
import { TASK_GOAL_MAX, TASK_SHARE_MAX, TASK_STEP_MAX, TASK_TALK_MAX } from "./room-limits";
import { TaskPhaseLabels } from "./task-phase-labels";
import { useSentBox } from "./use-sent-box";

interface Props {
  t: RoomTask;
  r: Room;
  send: Send;
  disabled: boolean;
}

const ENDED: ReadonlyArray<RoomTask["phase"]> = ["closed", "agreed", "declined"];

// The user's own turns that carry this text.
const ownTurns = (task: RoomTask, text: string) => task.turns.filter((turn) => turn.role === "user" && turn.text === text).length;

export function IcebreakerTask({ t, r, send, disabled }: Props) {
  const [talk, setTalk] = useState("");
  const [goal, setGoal] = useState(t.goal);
  const [share, setShare] = useState("");
  const [step, setStep] = useState("");

  const canTalk = (t.mine && t.phase === "draft") || t.phase === "active";
  const active = t.phase === "active";
  const proposal = t.proposal;

  // The talk box empties when the turn it sent arrives, unless more was typed since.
  const talkSent = useSentBox(talk, setTalk, (text) => ownTurns(t, text));

  const sendTalk = () => {
    talkSent();
    void send({ op: "task.talk", id: t.id, text: talk });
  };

  return (
    <div className="room-task">
      <p className="eyebrow">
        {TaskPhaseLabels[t.phase]} · {formatShortTime(t.at)}
      </p>
      <p>
        <strong>确认的任务目标：</strong>
        {t.goal}
      </p>
      {!t.mine && t.phase === "pending" ? (
        <div className="row">
          <button type="button" className="primary" disabled={disabled} onClick={() => void send({ op: "task.respond", id: t.id, accept: true })}>
            愿意和小助手聊聊
          </button>
          <button type="button" disabled={disabled} onClick={() => void send({ op: "task.respond", id: t.id, accept: false })}>
            这次先不聊
          </button>
        </div>
      ) : null}
      {t.mine && t.phase === "draft" ? (
        <>
          <label className="field-label">
            发给TA前，确认可以让TA看到的目标
            <textarea maxLength={TASK_GOAL_MAX} value={goal} onChange={(e) => setGoal(e.target.value)} />
          </label>
          <ConfirmButton
            label="确认目标，邀请TA"
            message="这段目标会发给TA，对方可以决定是否接受。确认邀请？"
            context={goal}
            disabled={disabled || !r.peer.tasks || goal.trim() === ""}
            onConfirm={() => void send({ op: "task.invite", id: t.id, goal })}
          />
          {!r.peer.tasks ? <p className="muted">TA尚未开启接收破冰任务。</p> : null}
        </>
      ) : null}
      <h4>我和小助手的私聊</h4>
      <p className="muted">发送后，本次私聊会交给DeepSeek处理。另一方看不到全文；你的草稿和AI回复不会自动转达。</p>
      <div className="room-chat">
        {t.turns.length === 0 ? <p className="muted">{canTalk ? "从你愿意说的部分开始。" : "接受任务后，才开始私聊。"}</p> : null}
        {t.turns.map((turn, index) => (
          <article key={index} className={`room-message ${turn.role === "user" ? "mine" : "assistant"}`}>
            <small>{turn.role === "user" ? "我" : "小助手 · AI"}</small>
            <p>{turn.text}</p>
            {active ? (
              <button type="button" className="text-button" onClick={() => setShare(turn.text.slice(0, TASK_SHARE_MAX))}>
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
              onChange={(e) => setTalk(e.target.value)}
            />
          </label>
          <button type="button" disabled={disabled || r.busy || !r.aiReady || talk.trim() === ""} onClick={sendTalk}>
            和小助手聊聊
          </button>
        </>
      ) : null}
      <h4>双方明确转达的话</h4>
      {t.shares.length === 0 ? <p className="muted">还没有转达内容。</p> : null}
      {t.shares.map((item, index) => (
        <blockquote key={index}>
          <small>{item.from === r.self ? "我确认转达" : "TA确认转达"}</small>
          <p>{item.text}</p>
        </blockquote>
      ))}
      {active ? (
        <>
          <label className="field-label">
            准备转达的具体内容
            <textarea maxLength={TASK_SHARE_MAX} placeholder="先编辑，再确认发给另一方" value={share} onChange={(e) => setShare(e.target.value)} />
          </label>
          <ConfirmButton
            label="确认转达这段话"
            message="确认把上方这段具体内容转达给另一方？"
            context={share}
            disabled={disabled || share.trim() === ""}
            onConfirm={() => void send({ op: "task.share", id: t.id, text: share })}
          />
          {proposal ? (
            <div className="notice">
              <p>待确认的小约定：{proposal.text}</p>
              {proposal.from !== r.self ? (
                <button type="button" disabled={disabled} onClick={() => void send({ op: "task.agree", id: t.id, text: proposal.text })}>
                  我也同意
                </button>
              ) : null}
            </div>
          ) : null}
          <label className="field-label">
            提议下一步
            <input type="text" maxLength={TASK_STEP_MAX} placeholder="例如：今晚九点聊十分钟，先听对方说完" value={step} onChange={(e) => setStep(e.target.value)} />
          </label>
          <button type="button" disabled={disabled || step.trim() === ""} onClick={() => void send({ op: "task.agree", id: t.id, text: step })}>
            请对方确认小约定
          </button>
        </>
      ) : null}
      {t.agreement !== undefined ? <p className="notice">双方确认：{t.agreement}</p> : null}
      {!ENDED.includes(t.phase) ? (
        <button type="button" className="text-button" disabled={disabled} onClick={() => void send({ op: "task.close", id: t.id })}>
          结束这次任务
        </button>
      ) : null}
    </div>
  );
}

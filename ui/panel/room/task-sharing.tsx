// What the partners pass on to each other: the shares each confirmed and, while the task is
// active, the share box, the proposed small agreement and the proposal of a next step.
import type { Room, RoomTask } from "../../session/records";
import type { Send } from "../compose-state";
import { ConfirmButton } from "./confirm-button";
import { TASK_SHARE_MAX, TASK_STEP_MAX } from "./room-limits";

interface Props {
  t: RoomTask;
  r: Room;
  send: Send;
  disabled: boolean;
  share: string;
  onShare: (share: string) => void;
  step: string;
  onStep: (step: string) => void;
}

export function TaskSharing({ t, r, send, disabled, share, onShare, step, onStep }: Props) {
  const proposal = t.proposal;
  return (
    <>
      <h4>双方明确转达的话</h4>
      {t.shares.length === 0 ? <p className="muted">还没有转达内容。</p> : null}
      {t.shares.map((item, index) => (
        <blockquote key={index}>
          <small>{item.from === r.self ? "我确认转达" : "TA确认转达"}</small>
          <p>{item.text}</p>
        </blockquote>
      ))}
      {t.phase === "active" ? (
        <>
          <label className="field-label">
            准备转达的具体内容
            <textarea maxLength={TASK_SHARE_MAX} placeholder="先编辑，再确认发给另一方" value={share} onChange={(e) => onShare(e.target.value)} />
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
            <input type="text" maxLength={TASK_STEP_MAX} placeholder="例如：今晚九点聊十分钟，先听对方说完" value={step} onChange={(e) => onStep(e.target.value)} />
          </label>
          <button type="button" disabled={disabled || step.trim() === ""} onClick={() => void send({ op: "task.agree", id: t.id, text: step })}>
            请对方确认小约定
          </button>
        </>
      ) : null}
    </>
  );
}

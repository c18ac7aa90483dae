// One icebreaker task: the invitation, the private talk with the assistant, the texts each
// partner confirmed for passing on, and the small agreement that ends it.
import { useState } from "react";
import type { Room, RoomTask } from "../../session/records";
import type { Send } from "../compose-state";
import { formatShortTime } from "./format-short-time";
import { TaskAnswer } from "./task-answer";
import { TaskInvitation } from "./task-invitation";
import { TaskPhaseLabels } from "./task-phase-labels";
import { TaskSharing } from "./task-sharing";
import { TaskTalk } from "./task-talk";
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
  // The task's texts live as long as it is shown, whatever phase it moves through meanwhile.
  const [talk, setTalk] = useState("");
  const [goal, setGoal] = useState(t.goal);
  const [share, setShare] = useState("");
  const [step, setStep] = useState("");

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
      {!t.mine && t.phase === "pending" ? <TaskAnswer t={t} send={send} disabled={disabled} /> : null}
      {t.mine && t.phase === "draft" ? <TaskInvitation t={t} r={r} send={send} disabled={disabled} goal={goal} onGoal={setGoal} /> : null}
      <TaskTalk t={t} r={r} disabled={disabled} talk={talk} onTalk={setTalk} onSendTalk={sendTalk} onPickShare={setShare} />
      <TaskSharing t={t} r={r} send={send} disabled={disabled} share={share} onShare={setShare} step={step} onStep={setStep} />
      {t.agreement !== undefined ? <p className="notice">双方确认：{t.agreement}</p> : null}
      {!ENDED.includes(t.phase) ? (
        <button type="button" className="text-button" disabled={disabled} onClick={() => void send({ op: "task.close", id: t.id })}>
          结束这次任务
        </button>
      ) : null}
    </div>
  );
}

// The creator's invitation of a drafted task: the goal the partner will see, confirmed before
// it goes out, and only once the partner takes icebreaker tasks.
import type { Room, RoomTask } from "../../session/records";
import type { Send } from "../compose-state";
import { ConfirmButton } from "./confirm-button";
import { TASK_GOAL_MAX } from "./room-limits";

interface Props {
  t: RoomTask;
  r: Room;
  send: Send;
  disabled: boolean;
  goal: string;
  onGoal: (goal: string) => void;
}

export function TaskInvitation({ t, r, send, disabled, goal, onGoal }: Props) {
  return (
    <>
      <label className="field-label">
        发给TA前，确认可以让TA看到的目标
        <textarea maxLength={TASK_GOAL_MAX} value={goal} onChange={(e) => onGoal(e.target.value)} />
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
  );
}

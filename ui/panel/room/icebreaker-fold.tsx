// The chat tab's icebreaker fold: the assistant's recall button, a new task's goal, the list of
// tasks and the task shown.
import type { Room } from "../../session/records";
import { CARD_PLACEHOLDER, CardBoundary } from "../card-boundary";
import { SteadyView } from "../steady-view";
import { assistantAvailable, assistRequest } from "./assistant";
import { IcebreakerTask } from "./icebreaker-task";
import { isInvitation } from "./room-folds";
import { TASK_GOAL_MAX } from "./room-limits";
import { TaskPhaseLabels } from "./task-phase-labels";
import type { RoomBlockProps } from "./room-block-props";

interface Props extends RoomBlockProps {
  open: boolean;
  onOpen: (open: boolean) => void;
  goal: string;
  onGoal: (text: string) => void;
  selected: string;
  onSelect: (id: string) => void;
}

export const hasNewInvitation = (room: Room): boolean => room.tasks.some(isInvitation);

// Open or closed as the room holds it (see room-folds.ts).
export function IcebreakerFold({ s, room, send, open, onOpen, goal, onGoal, selected, onSelect }: Props) {
  const shown = room.tasks.find((t) => t.id === selected) ?? room.tasks[0];

  return (
    <details className="room-icebreaker" open={open} onToggle={(e) => onOpen(e.currentTarget.open)}>
      <summary>让小助手帮忙破冰</summary>
      <h3>派小家伙跑一趟</h3>
      <button type="button" disabled={!assistantAvailable(s.connected, room)} onClick={() => void send(assistRequest("recall"))}>
        找一段共同回忆，帮我开口
      </button>
      <p className="muted">先和AI理清想法，再确认邀请。对方接受后可以单独聊；只有本人确认转达的话才会送到另一方。每人每天最多发出一次邀请。</p>
      <label className="field-label">
        这次想解决什么？
        <textarea maxLength={TASK_GOAL_MAX} placeholder="例如：我想重新开口，但不知道怎么表达歉意" value={goal} onChange={(e) => onGoal(e.target.value)} />
      </label>
      <button type="button" disabled={!s.connected || goal.trim() === ""} onClick={() => void send({ op: "task.create", goal })}>
        准备一个任务
      </button>
      <div className="room-task-list">
        {room.tasks.map((task, index) => (
          <button key={`${task.id}:${index}`} type="button" className={task === shown ? "selected" : undefined} onClick={() => onSelect(task.id)}>
            {task.mine ? "我的委托" : "TA的邀请"} · {TaskPhaseLabels[task.phase]}
          </button>
        ))}
      </div>
      {shown ? (
        // A task that moves to its next phase changes above what the user reads: that stays put.
        <SteadyView watch={shown}>
          <CardBoundary key={shown.id} resetKey={shown} fallback={<p className="muted">{CARD_PLACEHOLDER}</p>}>
            <IcebreakerTask t={shown} r={room} send={send} disabled={!s.connected} />
          </CardBoundary>
        </SteadyView>
      ) : null}
    </details>
  );
}

// The partner's answer to a task waiting for it: join the talk, or not this time.
import type { RoomTask } from "../../session/records";
import type { Send } from "../compose-state";

interface Props {
  t: RoomTask;
  send: Send;
  disabled: boolean;
}

export function TaskAnswer({ t, send, disabled }: Props) {
  return (
    <div className="row">
      <button type="button" className="primary" disabled={disabled} onClick={() => void send({ op: "task.respond", id: t.id, accept: true })}>
        愿意和小助手聊聊
      </button>
      <button type="button" disabled={disabled} onClick={() => void send({ op: "task.respond", id: t.id, accept: false })}>
        这次先不聊
      </button>
    </div>
  );
}

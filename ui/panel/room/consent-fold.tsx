// The "we" tab's fold of assistant consents: what the assistant may read, and whether the user
// accepts icebreaker tasks.
import type { Room, Snapshot } from "../../session/records";
import type { ConsentKey } from "./consent-choice";

interface Props {
  s: Snapshot;
  room: Room;
  onChange: (key: ConsentKey, value: boolean) => void;
  // Open or closed as the room holds it.
  open: boolean;
  onOpen: (open: boolean) => void;
}

export function ConsentFold({ s, room, onChange, open, onOpen }: Props) {
  return (
    <details className="room-settings" open={open} onToggle={(e) => onOpen(e.currentTarget.open)}>
      <summary>AI授权与隐私</summary>
      <h3>你来决定，小助手能做什么</h3>
      <p className="muted">
        AI由DeepSeek提供。使用时，所需的授权聊天片段、已确认的共同记忆，或你在任务中的私聊会发送给DeepSeek处理。私人对话不进入群主的普通诊断日志。
      </p>
      <label className="check">
        <input type="checkbox" checked={room.mine.chatAI} disabled={!s.connected} onChange={(e) => onChange("chatAI", e.target.checked)} />
        允许AI读取本次配对的共同聊天与已确认记忆
      </label>
      <p className="muted">
        对方：{room.peer.chatAI ? "已同意" : "尚未同意"}
        。双方开启才生效；任一方关闭会取消进行中的AI回答。关闭不删除聊天，消息和记忆可分别删除。重新配对需要重新授权。
      </p>
      <label className="check">
        <input type="checkbox" checked={room.mine.tasks} disabled={!s.connected} onChange={(e) => onChange("tasks", e.target.checked)} />
        允许接收破冰任务，并将自己的任务私聊交给DeepSeek处理
      </label>
      <p className="muted">每次仍可接受或婉拒。关闭会结束发给你的待处理任务；AI不会自动转告私聊。任务邀请7天有效，任务记录最多保留14天。</p>
      <p className="muted">
        当前为AI体验额度，每对每天 {room.quota.limit} 次，记忆整理与任务私聊共用。暂未开启收费或自动扣款。调用失败也占一次请求额度，防止反复调用。
      </p>
    </details>
  );
}

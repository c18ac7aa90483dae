// The footer's quick switches: do not disturb, the pet's mouse pass-through and its visibility.
import { inShell, invoke } from "../shell";
import type { Snapshot } from "../session/records";
import type { Send } from "./compose-state";

interface Props {
  s: Snapshot;
  send: Send;
  // The pet window's mouse state as the native side last reported it.
  interactive: boolean;
}

// The label changes only when the native side reports the new state ("interaction" event), so
// a refused switch leaves it telling the truth. A refusal reaches the unhandled-rejection report.
function switchInteraction(enabled: boolean): void {
  if (inShell) void invoke("interaction", { enabled });
}

export function PanelFooter({ s, send, interactive }: Props) {
  return (
    <footer className="panel-footer">
      <label className="switch">
        <input
          type="checkbox"
          id="dnd-switch"
          checked={s.dnd}
          disabled={!s.connected}
          onChange={(event) => void send({ op: "dnd.set", value: event.target.checked })}
        />
        勿扰
      </label>
      <button type="button" id="interaction-toggle" className="text-button" onClick={() => switchInteraction(!interactive)}>
        {interactive ? "恢复鼠标穿透" : "开启桌宠交互 / 拖动"}
      </button>
      <button type="button" id="pet-visibility" className="text-button" onClick={() => void send({ op: "native.toggle" })}>
        {s.receive ? "隐藏桌宠" : "显示桌宠"}
      </button>
    </footer>
  );
}

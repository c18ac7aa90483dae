// The pet tab's fold that holds the rapport game; closed until the user opens it, and held open or
// closed by the room across its tabs.
import type { Snapshot } from "../../session/records";
import { Card } from "../card-boundary";
import type { Send } from "../compose-state";
import { RapportGame } from "./rapport-game";

interface Props {
  s: Snapshot;
  send: Send;
  open: boolean;
  onOpen: (open: boolean) => void;
}

export function GameFold({ s, send, open, onOpen }: Props) {
  return (
    <details open={open} onToggle={(e) => onOpen(e.currentTarget.open)}>
      <summary>一起玩一局默契翻牌</summary>
      <Card resetKey={s} id="games">
        <RapportGame s={s} send={send} />
      </Card>
    </details>
  );
}

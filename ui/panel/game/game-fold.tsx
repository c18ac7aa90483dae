// The pet tab's fold that holds the rapport game; closed until the user opens it.
import type { Snapshot } from "../../session/records";
import { Card } from "../card-boundary";
import type { Send } from "../compose-state";
import { RapportGame } from "./rapport-game";

export function GameFold({ s, send }: { s: Snapshot; send: Send }) {
  return (
    <details>
      <summary>一起玩一局默契翻牌</summary>
      <Card resetKey={s} id="games">
        <RapportGame s={s} send={send} />
      </Card>
    </details>
  );
}

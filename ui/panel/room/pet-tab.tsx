// The room's pet tab: the shared pet house, the weather sharing and the rapport game.
import type { ReactNode } from "react";
import type { Snapshot } from "../../session/records";
import { CardBoundary, CardFallback } from "../card-boundary";
import { GameFold } from "../game/game-fold";
import { PetHouse } from "../pet-house/pet-house";
import type { RoomBlockProps } from "./room-block-props";
import type { RoomLocalState } from "./room-local-state";

interface Props extends RoomBlockProps {
  weather?: (shown: Snapshot) => ReactNode;
  local: RoomLocalState;
}

export function PetTab({ s, room, send, weather, local }: Props) {
  return (
    <>
      <CardBoundary resetKey={s} fallback={<CardFallback />}>
        <PetHouse r={room} s={s} send={send} disabled={!s.connected} />
      </CardBoundary>
      <CardBoundary resetKey={s} fallback={<CardFallback />}>{weather?.(s)}</CardBoundary>
      <GameFold s={s} send={send} open={local.folds.game} onOpen={(open) => local.setFold("game", open)} />
    </>
  );
}

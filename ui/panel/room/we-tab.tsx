// The room's "we" tab: the assistant consents, the shared days and the memories.
import { Card } from "../card-boundary";
import { SharedDaysSection } from "../days/shared-days-section";
import { ConsentFold } from "./consent-fold";
import { MemoriesBlock } from "./memories-block";
import type { RoomBlockProps } from "./room-block-props";
import type { RoomLocalState } from "./room-local-state";
import type { RoomActions } from "./use-room-actions";

interface Props extends RoomBlockProps {
  local: RoomLocalState;
  actions: RoomActions;
}

export function WeTab({ s, room, send, local, actions }: Props) {
  return (
    <>
      <ConsentFold s={s} room={room} onChange={actions.changeConsent} open={local.folds.consent} onOpen={(open) => local.setFold("consent", open)} />
      <Card resetKey={s} id="days">
        <SharedDaysSection s={s} send={send} />
      </Card>
      <MemoriesBlock
        s={s}
        room={room}
        send={send}
        draft={local.memoryDraft}
        onDraft={local.setMemoryDraft}
        onPropose={actions.propose}
        onSource={actions.showSource}
      />
    </>
  );
}

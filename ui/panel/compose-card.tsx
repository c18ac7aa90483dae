// The compose card: a note (or, on its second tab, a drawing) that waits in the partner's
// mailbox for up to seven days.
import { useEffect, useRef } from "react";
import type { Snapshot } from "../session/records";
import type { ComposeState, Send } from "./compose-state";
import { DrawingComposer } from "./drawing-composer";
import { canSendNoteText, codePointCount, NOTE_MAX_CODE_POINTS } from "./note-limits";
import { SectionHeading } from "./section-heading";

export const COMPOSE_TABS_ID = "compose-tabs";

interface Props {
  s: Snapshot;
  send: Send;
  compose: ComposeState;
}

export function ComposeCard({ s, send, compose }: Props) {
  const { tab, replyTarget } = compose;
  return (
    <section className="card compose" aria-labelledby="compose-heading">
      <SectionHeading id="compose-heading" title={replyTarget ? "回一张纸条" : "寄一点心意"} note="对方离线也能领取 · 最多 7 天" />
      <div className="tabs" role="tablist" aria-label="心意类型" id={COMPOSE_TABS_ID}>
        <button type="button" role="tab" id="compose-tab-text" aria-selected={tab === "text"} className={tab === "text" ? "selected" : undefined} onClick={compose.chooseText}>
          写纸条
        </button>
        <button type="button" role="tab" id="compose-tab-drawing" aria-selected={tab === "drawing"} className={tab === "drawing" ? "selected" : undefined} onClick={compose.chooseDrawing}>
          画一画
        </button>
      </div>
      {tab === "text" ? <NoteComposer s={s} compose={compose} /> : null}
      {/* The board is keyed by its draft key, so a new pair or profile starts a fresh one. */}
      {tab === "drawing" && compose.drawingKey !== undefined ? <DrawingComposer s={s} send={send} storageKey={compose.drawingKey} /> : null}
    </section>
  );
}

function NoteComposer({ s, compose }: { s: Snapshot; compose: ComposeState }) {
  const { text, replyTarget, pending } = compose;
  const area = useRef<HTMLTextAreaElement>(null);
  const count = codePointCount(text);
  const over = count > NOTE_MAX_CODE_POINTS;
  const canSend = s.connected && s.paired !== undefined && !pending && canSendNoteText(text);

  // Answering a letter brings the text area to the middle of the view and into focus.
  const targetId = replyTarget?.id;
  useEffect(() => {
    const element = area.current;
    if (targetId === undefined || !element) return;
    element.scrollIntoView?.({ behavior: "smooth", block: "center" });
    element.focus({ preventScroll: true });
  }, [targetId]);

  return (
    <>
      {replyTarget ? (
        <p className="reply-context">
          回复：{typeof replyTarget.text === "string" ? replyTarget.text : ""}
          <button type="button" onClick={compose.cancelReply}>
            取消
          </button>
        </p>
      ) : null}
      <textarea
        ref={area}
        id="note-text"
        aria-label="小纸条内容"
        placeholder="忙完记得喝水，也记得想我。"
        value={text}
        onChange={(event) => compose.edit(event.target.value)}
      />
      <div className="compose-footer">
        <span className={over ? "counter over" : "counter"} id="note-counter">
          {count} / {NOTE_MAX_CODE_POINTS}
        </span>
        <button type="button" id="note-send" className="primary" disabled={!canSend} onClick={compose.sendNote}>
          送出去 ↗
        </button>
      </div>
    </>
  );
}

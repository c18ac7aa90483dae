// The inbox: everything the partner sent that is still here, newest first. Letters open on
// request (which tells the partner they were shown); hugs, pokes and notes can be answered.
import { isLetterKind } from "../session/action-kinds";
import { unreadLetters } from "../session/unread-letters";
import { ActionCaptions } from "../session/labels";
import { ownLookup } from "../session/own-lookup";
import type { Action, Snapshot } from "../session/records";
import { CardBoundary, ENTRY_PLACEHOLDER } from "./card-boundary";
import { dateText, monthDayClockText } from "./clock-text";
import { COMPOSE_TABS_ID } from "./compose-card";
import type { ComposeState, Send } from "./compose-state";
import { DrawingView } from "./drawing-view";
import { interactionAvailable } from "./presence";
import { SectionHeading } from "./section-heading";
import { sendAction } from "./send-action";

interface Props {
  s: Snapshot;
  send: Send;
  compose: ComposeState;
}

const INSTANT_REPLIES: Readonly<Record<string, { label: string; kind: "hug_back" | "poke_back" }>> = {
  hug: { label: "回抱一下", kind: "hug_back" },
  poke: { label: "戳回去", kind: "poke_back" },
};
const LETTERS_ANSWERED_BY_NOTE: ReadonlySet<string> = new Set(["note", "card"]);

function isDrawing(action: Action): boolean {
  return action.kind === "drawing" || action.drawing !== undefined;
}

export function Inbox({ s, send, compose }: Props) {
  if (s.actions.length === 0) return null;
  const newestFirst = [...s.actions].reverse();
  return (
    <section className="card inbox" id="inbox" aria-labelledby="inbox-heading">
      <SectionHeading id="inbox-heading" title={`收到的心意 · ${unreadLetters(s.actions, new Set(s.reads))} 封未读`} note="信件最多 20 封 · 可随时删除" />
      {newestFirst.map((action, index) => (
        <CardBoundary
          key={typeof action.id === "string" ? action.id : `entry-${index}`}
          resetKey={action}
          fallback={
            <article className="received received-fallback" role="note">
              <p className="muted">{ENTRY_PLACEHOLDER}</p>
            </article>
          }
        >
          <InboxEntry action={action} s={s} send={send} compose={compose} />
        </CardBoundary>
      ))}
    </section>
  );
}

interface EntryProps extends Omit<Props, "s"> {
  action: Action;
  s: Snapshot;
}

function InboxEntry({ action, s, send, compose }: EntryProps) {
  const letter = isLetterKind(action.kind);
  const read = (s.reads ?? []).includes(action.id);
  const replied = (s.replied ?? []).includes(action.id);
  const title = ownLookup(ActionCaptions, action.kind) ?? "";

  return (
    <article className="received" data-action-id={action.id} data-kind={action.kind}>
      <div className="letter-meta">
        <strong className="received-title">{title}</strong>
        {letter ? (
          <>
            <small>
              {dateText(action.at)} · {monthDayClockText(action.expires)} 到期
            </small>
            <button type="button" aria-label="删除这封信" onClick={() => void send({ op: "letter.delete", id: action.id })}>
              删除
            </button>
          </>
        ) : null}
      </div>
      {letter ? <LetterBody action={action} read={read} connected={s.connected} send={send} /> : null}
      <div className="received-actions">
        {!replied ? <ReplyButton action={action} letter={letter} read={read} s={s} send={send} compose={compose} /> : null}
        {letter && read && isDrawing(action) ? (
          <button
            type="button"
            className="reply-button"
            onClick={() => {
              compose.chooseDrawing();
              document.getElementById(COMPOSE_TABS_ID)?.scrollIntoView({ behavior: "smooth" });
            }}
          >
            回一幅画
          </button>
        ) : null}
        {replied ? <small className="muted">已回应</small> : null}
      </div>
    </article>
  );
}

interface BodyProps {
  action: Action;
  read: boolean;
  connected: boolean;
  send: Send;
}

function LetterBody({ action, read, connected, send }: BodyProps) {
  if (!read) {
    return (
      <button type="button" className="open-letter" disabled={!connected} onClick={() => void send({ op: "ui.read", id: action.id })}>
        ✉ 打开这份心意
      </button>
    );
  }
  // The drawing view checks the drawing and shows its own placeholder for a broken one.
  if (isDrawing(action)) return <DrawingView drawing={action.drawing} />;
  // Text is rendered as text only; a record whose text is not a string fails here and its
  // entry shows the placeholder.
  const text = action.text ?? "";
  if (typeof text !== "string") throw new TypeError("letter text is not a string");
  return <p className={action.kind === "card" ? "revealed-card" : "note-text"}>{text}</p>;
}

interface ReplyProps {
  action: Action;
  letter: boolean;
  read: boolean;
  s: Snapshot;
  send: Send;
  compose: ComposeState;
}

function ReplyButton({ action, letter, read, s, send, compose }: ReplyProps) {
  const instant = ownLookup(INSTANT_REPLIES, action.kind);
  if (instant) {
    return (
      <button type="button" className="reply-button" disabled={!interactionAvailable(s)} onClick={() => void sendAction(send, instant.kind, action.id)}>
        {instant.label}
      </button>
    );
  }
  if (!LETTERS_ANSWERED_BY_NOTE.has(action.kind) || (letter && !read)) return null;
  return (
    <button type="button" className="reply-button" disabled={!s.connected} onClick={() => compose.replyTo(action)}>
      回复纸条
    </button>
  );
}

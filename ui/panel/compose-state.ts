// The letter-writing state that the compose card and the inbox share: which tab is shown,
// the note being written with its draft in local storage, the letter being answered and the
// note waiting for its receipt.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Action, Snapshot } from "../session/records";
import type { sendCommand } from "../session/send-command";
import { randomUuid } from "../session/uuid";
import { draftKey, readDraft, removeDraft, writeDraft } from "./draft-storage";
import { usePendingReceipt } from "./pending-receipt";

export type ComposeTab = "text" | "drawing";
export type Send = typeof sendCommand;

interface PendingNote {
  id: string;
  text: string;
  replyTo: string | undefined;
  draftKey: string;
}

export interface ComposeState {
  tab: ComposeTab;
  text: string;
  replyTarget: Action | undefined;
  pending: boolean;
  noteKey: string | undefined;
  drawingKey: string | undefined;
  chooseText(): void;
  chooseDrawing(): void;
  replyTo(action: Action): void;
  cancelReply(): void;
  edit(text: string): void;
  sendNote(): void;
}

export function useComposeState(s: Snapshot, send: Send, profile: string): ComposeState {
  const pairId = s.paired?.id;
  const server = s.server;
  const noteKey = pairId !== undefined ? draftKey("note", server, pairId, profile) : undefined;
  const drawingKey = pairId !== undefined ? draftKey("drawing", server, pairId, profile) : undefined;

  const [tab, setTab] = useState<ComposeTab>("text");
  const [text, setText] = useState("");
  const [replyTarget, setReplyTarget] = useState<Action | undefined>(undefined);
  const [pending, setPending] = useState<PendingNote | undefined>(undefined);
  const lastPairId = useRef<string | undefined>(undefined);
  const textNow = useRef(text);
  textNow.current = text;

  // A new pair, profile or service address: its own draft, no reply, no wait; the drafts of a
  // pair that ended are dropped.
  useEffect(() => {
    setReplyTarget(undefined);
    setPending(undefined);
    setText(noteKey !== undefined ? (readDraft(noteKey) ?? "") : "");
    const last = lastPairId.current;
    if (last !== undefined && last !== pairId) {
      removeDraft(draftKey("note", server, last, profile));
      removeDraft(draftKey("drawing", server, last, profile));
    }
    lastPairId.current = pairId;
  }, [pairId, profile, server, noteKey]);

  // The pending note settles on any receipt but "sending". Delivery clears what was sent, and
  // only that: text typed after pressing send stays, with its draft.
  usePendingReceipt(s.receipts, pending?.id, (outcome) => {
    const sent = pending;
    setPending(undefined);
    if (!sent || outcome !== "delivered") return;
    if (textNow.current === sent.text) {
      setText("");
      removeDraft(sent.draftKey);
    }
    setReplyTarget((target) => (target !== undefined && target.id === sent.replyTo ? undefined : target));
  });

  const edit = useCallback(
    (next: string) => {
      setText(next);
      if (noteKey !== undefined) writeDraft(noteKey, next);
    },
    [noteKey],
  );

  const sendNote = useCallback(() => {
    if (noteKey === undefined) return;
    const id = randomUuid();
    const replyId = replyTarget?.id;
    setPending({ id, text, replyTo: replyId, draftKey: noteKey });
    const command = {
      op: "action.send" as const,
      id,
      kind: replyId !== undefined ? ("note_reply" as const) : ("note" as const),
      text,
      ...(replyId !== undefined ? { replyTo: replyId } : {}),
    };
    // A send the native side refused never gets a receipt: stop waiting for one.
    send(command).catch(() => setPending((current) => (current?.id === id ? undefined : current)));
  }, [noteKey, replyTarget, send, text]);

  return {
    tab,
    text,
    replyTarget,
    pending: pending !== undefined,
    noteKey,
    drawingKey,
    chooseText: () => setTab("text"),
    chooseDrawing: () => {
      setTab("drawing");
      setReplyTarget(undefined);
    },
    replyTo: (action) => {
      setTab("text");
      setReplyTarget(action);
    },
    cancelReply: () => setReplyTarget(undefined),
    edit,
    sendNote,
  };
}

// One suggestion of the assistant: the user checks and corrects it, then proposes it to the
// partner as an ordinary memory or shared day.
import { useEffect, useState } from "react";
import type { Room, SharedDay, Suggestion } from "../../session/records";
import { SharedDaySchema } from "../../session/schemas";
import type { Send } from "../compose-state";
import { ConfirmButton } from "./confirm-button";
import { DAY_TITLE_MAX, MEMORY_MAX } from "./room-limits";
import { SUBMISSION_WAIT_MS, submissionArrived, type Submission } from "./suggestion-submission";

interface Props {
  r: Room;
  days: readonly SharedDay[];
  item: Suggestion;
  send: Send;
  disabled: boolean;
  onSource: (id: string) => void;
}

export function SuggestionCard({ r, days, item, send, disabled, onSource }: Props) {
  const [text, setText] = useState(item.kind === "memory" ? item.text : item.day.title);
  const [date, setDate] = useState(item.kind === "day" ? item.day.date : "");
  const [sent, setSent] = useState<Submission | undefined>();
  const [submitted, setSubmitted] = useState(false);
  const [message, setMessage] = useState("");
  const waiting = sent !== undefined;

  const day = item.kind === "day" ? SharedDaySchema.safeParse({ ...item.day, title: text, date }) : undefined;
  const arrived = sent !== undefined && submissionArrived(sent, r.self, r.memories, days);

  useEffect(() => {
    if (!arrived) return;
    setSent(undefined);
    setSubmitted(true);
  }, [arrived]);

  // The wait for the submission starts again with every change of what it is looked for in:
  // each snapshot brings fresh memory and day lists, and an edit changes what was sent.
  useEffect(() => {
    if (sent === undefined || arrived) return;
    const timer = setTimeout(() => {
      setSent(undefined);
      setMessage("暂未确认提交成功，请查看连接状态后重试。");
    }, SUBMISSION_WAIT_MS);
    return () => clearTimeout(timer);
  }, [sent, arrived, r.memories, days, text, date, item.kind, r.self]);

  if (submitted) return <p className="muted">已提交，等待TA确认。</p>;

  const confirm = () => {
    let request;
    let submission: Submission;
    if (item.kind === "memory") {
      request = { op: "memory.propose", text } as const;
      submission = { kind: "memory", text: text.trim() };
    } else {
      if (!day?.success) return;
      request = { op: "day.add", day: day.data } as const;
      submission = { kind: "day", title: day.data.title, date: day.data.date };
    }
    setSent(submission);
    setMessage("");
    send(request).catch(() => {
      setSent(undefined);
      setMessage("提交未完成，请重试");
    });
  };

  return (
    <article className="room-memory">
      <strong>AI建议 · {item.kind === "memory" ? "共同记忆" : "共同日子"}</strong>
      <input
        type="text"
        aria-label="修改AI建议"
        maxLength={item.kind === "memory" ? MEMORY_MAX : DAY_TITLE_MAX}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      {item.kind === "day" ? <input type="date" aria-label="修改建议日期" value={date} onChange={(e) => setDate(e.target.value)} /> : null}
      <p className="muted">请核对原消息；不确定的日期可改正或暂不添加。</p>
      <div className="row">
        {item.sources.map((id, index) => (
          <button key={`${id}:${index}`} type="button" onClick={() => onSource(id)}>
            查看来源
          </button>
        ))}
        <ConfirmButton
          label="核对好了，请TA确认"
          message={item.kind === "memory" ? "把这段内容作为共同记忆提议发给TA？" : "把这个日期作为共同日子提议发给TA？"}
          context={`${text}${date}`}
          disabled={disabled || waiting || text.trim() === "" || (day !== undefined && !day.success) || (item.kind === "day" && item.malformed === true)}
          onConfirm={confirm}
        />
      </div>
      {message !== "" ? <p className="error" role="alert">{message}</p> : null}
    </article>
  );
}

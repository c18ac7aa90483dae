// The dates the couple keeps together: the list with countdowns, the partner's confirmation of
// a proposed day, removal, the reminder lines of the coming days and the form that proposes one.
import "./days.css";
import { useState, type FormEvent } from "react";
import { useMinuteClock } from "../../session/use-minute-clock";
import { today } from "../../session/dates";
import { DayKinds, type DayKind, type SharedDay, type Snapshot } from "../../session/records";
import { SharedDaySchema } from "../../session/schemas";
import type { Send } from "../compose-state";
import { DAY_TITLE_MAX } from "../room/room-limits";
import { useRequestBusy } from "../use-request-busy";
import { dayLine, remindedDays } from "./day-countdown";
import { canRepeat, DayKindLabels, ReminderChoices } from "./day-kinds";

export const INVALID_DAY = "请填写名称和有效日期";
const FIRST_DATE = "1900-01-01";
const LAST_DATE = "2199-12-31";

interface Props {
  s: Snapshot;
  send: Send;
}

type Remind = (typeof ReminderChoices)[number][0];

export function SharedDaysSection({ s, send }: Props) {
  const [formOpen, setFormOpen] = useState(false);
  const [title, setTitle] = useState("");
  const [date, setDate] = useState(() => today());
  const [kind, setKind] = useState<DayKind>("anniversary");
  const [annual, setAnnual] = useState(true);
  const [remind, setRemind] = useState<Remind>(3);
  const [message, setMessage] = useState("");
  const adding = useRequestBusy(s);
  // Countdowns and reminders turn over within a minute of local midnight.
  useMinuteClock();
  const todayText = today();

  const days = s.days ?? [];
  const offline = !s.connected;

  const chooseKind = (next: DayKind) => {
    setKind(next);
    setAnnual(canRepeat(next));
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const checked = SharedDaySchema.safeParse({ title, date, kind, annual, remind });
    if (!checked.success) {
      setMessage(INVALID_DAY);
      return;
    }
    setMessage("");
    adding.run(() => send({ op: "day.add", day: checked.data }));
  };

  return (
    <section className="card together-days" id="days">
      <div className="section-heading">
        <h2>我们的小日子</h2>
        <button type="button" onClick={() => setFormOpen((open) => !open)}>
          {formOpen ? "收起" : "添加日子"}
        </button>
      </div>
      {!s.paired ? <p className="muted">配对后，一起记下纪念日、生日和见面时间。</p> : null}
      {days.length === 0 ? <p className="muted">在一起的每一天，都值得记住。添加后，对方确认即可共同展示。</p> : null}
      <div className="day-list">
        {days.map((day, index) => (
          <DayEntry key={`${day.id}:${index}`} day={day} todayText={todayText} s={s} send={send} />
        ))}
      </div>
      {remindedDays(days, todayText).map((day, index) => (
        <p key={`${day.id}:${index}`} className="day-reminder">
          ♡ {day.title} · {dayLine(day, todayText)}
        </p>
      ))}
      {formOpen ? (
        // The form checks the day itself and says what is wrong in its own words; the browser's
        // range check on the date field would otherwise stop the submission silently.
        <form className="day-form" noValidate onSubmit={submit}>
          <label>
            日子名称
            <input
              type="text"
              aria-label="日子名称"
              maxLength={DAY_TITLE_MAX}
              placeholder="例如：第一次见面的日子"
              value={title}
              onChange={(e) => setTitle(e.target.value)}
            />
          </label>
          <div className="status-fields">
            <label>
              类型
              <select aria-label="日子类型" value={kind} onChange={(e) => chooseKind(e.target.value as DayKind)}>
                {DayKinds.map((k) => (
                  <option key={k} value={k}>
                    {DayKindLabels[k].label}
                  </option>
                ))}
              </select>
            </label>
            <label>
              日期
              <input type="date" aria-label="日子日期" min={FIRST_DATE} max={LAST_DATE} value={date} onChange={(e) => setDate(e.target.value)} />
            </label>
          </div>
          <div className="status-fields">
            <label>
              提前提醒
              <select aria-label="提前提醒" value={remind} onChange={(e) => setRemind(Number(e.target.value) as Remind)}>
                {ReminderChoices.map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
            </label>
            <label className="annual-check">
              <input type="checkbox" checked={annual} disabled={!canRepeat(kind)} onChange={(e) => setAnnual(e.target.checked)} />
              每年重复
            </label>
          </div>
          <p className="muted">提醒在应用中显示；2 月 29 日在非闰年按 2 月 28 日提醒。共享上限 20 个。</p>
          {message !== "" ? (
            <p className="error" role="alert">
              {message}
            </p>
          ) : null}
          <button type="submit" className="primary" disabled={offline || !s.paired || adding.busy || title.trim() === ""}>
            {adding.busy ? "正在添加…" : "邀请对方共同记住"}
          </button>
        </form>
      ) : null}
    </section>
  );
}

function DayEntry({ day, todayText, s, send }: { day: SharedDay; todayText: string } & Props) {
  const offline = !s.connected;
  const { label, symbol } = DayKindLabels[day.kind];
  const theirProposal = !day.accepted && s.paired !== undefined && day.creator === s.paired.peerId;
  return (
    <article className={day.accepted ? "shared-day" : "shared-day pending-day"}>
      <span className="day-symbol">{symbol}</span>
      <div>
        <strong>{day.title}</strong>
        <p>{dayLine(day, todayText)}</p>
        <small>
          {day.date} · {label}
          {day.annual ? " · 每年重复" : ""}
        </small>
      </div>
      {theirProposal ? (
        <>
          <button type="button" disabled={offline} onClick={() => void send({ op: "day.accept", id: day.id })}>
            确认共享
          </button>
          <small>不想添加可先不确认</small>
        </>
      ) : (
        <button
          type="button"
          aria-label={`移除${day.title}`}
          disabled={offline}
          onClick={() => void send({ op: "day.remove", id: day.id })}
        >
          移除
        </button>
      )}
    </article>
  );
}

// The care card: instant actions that the partner's pet acts out at once.
import type { Snapshot } from "../session/records";
import { ALWAYS_SHOWN_CARE, CareActions } from "./care-actions";
import type { Send } from "./compose-state";
import { interactionAvailable } from "./presence";
import { SectionHeading } from "./section-heading";
import { sendAction } from "./send-action";

interface Props {
  s: Snapshot;
  send: Send;
  expanded: boolean;
  onToggle(): void;
}

export function CareCard({ s, send, expanded, onToggle }: Props) {
  const available = interactionAvailable(s);
  const shown = expanded ? CareActions : CareActions.slice(0, ALWAYS_SHOWN_CARE);
  return (
    <section className="card care" aria-labelledby="care-heading">
      <SectionHeading id="care-heading" title="替我关心你" note="即时动作 · 在线且方便时送达" />
      <div className="care-grid">
        {shown.map((care) => (
          <button
            key={care.kind}
            type="button"
            id={`care-${care.kind}`}
            className="care-button"
            disabled={!available}
            onClick={() => void sendAction(send, care.kind)}
          >
            <span className="care-icon" aria-hidden="true">
              {care.icon}
            </span>
            <strong>{care.label}</strong>
            <small>{care.caption}</small>
          </button>
        ))}
        <button type="button" className="more-care" aria-expanded={expanded} onClick={onToggle}>
          {expanded ? "收起" : "还有戳戳、吃饭、休息和晚安 ↓"}
        </button>
      </div>
    </section>
  );
}

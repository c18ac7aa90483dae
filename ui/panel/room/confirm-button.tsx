// A two-step button for every request that deletes something or passes text on to the
// partner. The question closes when what it would send changes or the button is disabled.
import { useState } from "react";

interface Props {
  label: string;
  message: string;
  // What the confirmed request will carry; any change withdraws an open question.
  context?: unknown;
  disabled: boolean;
  onConfirm: () => void;
  // The look of the button at rest.
  className?: string;
  // The button's accessible name at rest, when its label alone does not say what it acts on.
  ariaLabel?: string;
}

export function ConfirmButton({ label, message, context, disabled, onConfirm, className, ariaLabel }: Props) {
  const contextKey = JSON.stringify(context ?? null);
  const [asking, setAsking] = useState(false);
  const [askedAt, setAskedAt] = useState({ contextKey, disabled });
  // Adjusted while rendering, so a changed question is never shown for a moment.
  if (askedAt.contextKey !== contextKey || askedAt.disabled !== disabled) {
    setAskedAt({ contextKey, disabled });
    setAsking(false);
  }

  if (!asking) {
    return (
      <button type="button" className={className} aria-label={ariaLabel} disabled={disabled} onClick={() => setAsking(true)}>
        {label}
      </button>
    );
  }
  return (
    <div className="notice confirm-ask" role="group" aria-label={`${label}确认`}>
      <p>{message}</p>
      <button
        type="button"
        disabled={disabled}
        onClick={() => {
          setAsking(false);
          onConfirm();
        }}
      >
        确认
      </button>
      <button type="button" onClick={() => setAsking(false)}>
        取消
      </button>
    </div>
  );
}

// The pairing card, shown while this computer is not paired: one partner asks for a short-lived
// code, the other types it in, and both check the phrase the service shows on both sides.
import type { PairRequest, Snapshot } from "../session/records";
import type { Send } from "./compose-state";
import { codeFieldText, isPairingCode, spacedCode } from "./pairing-code";
import { SectionHeading } from "./section-heading";

interface Props {
  s: Snapshot;
  send: Send;
  codeInput: string;
  onCodeInput(text: string): void;
}

export function PairingCard({ s, send, codeInput, onCodeInput }: Props) {
  return (
    <section className="card pairing" aria-labelledby="pairing-heading">
      <SectionHeading id="pairing-heading" title="认对那个人" note="双端核对后才会联通" />
      {s.request ? (
        <PendingRequest request={s.request} send={send} />
      ) : (
        <CodeBlock s={s} send={send} codeInput={codeInput} onCodeInput={onCodeInput} />
      )}
    </section>
  );
}

function PendingRequest({ request, send }: { request: PairRequest; send: Send }) {
  const owner = request.role === "owner";
  return (
    <div className="pending" id="pair-pending" data-role={owner ? "owner" : "asker"}>
      <p>{owner ? "对方请求与你配对" : "等待对方确认"}</p>
      <p className="phrase" id="pair-phrase">
        {request.phrase}
      </p>
      <p className="muted">请通过其他方式核对双方显示的短语。</p>
      <div className="row">
        {owner ? (
          <>
            <button type="button" id="pair-confirm" className="primary" onClick={() => void send({ op: "pair.confirm", requestId: request.id })}>
              核对一致，确认配对
            </button>
            <button type="button" id="pair-reject" onClick={() => void send({ op: "pair.reject", requestId: request.id })}>
              拒绝
            </button>
          </>
        ) : (
          <button type="button" id="pair-cancel" onClick={() => void send({ op: "pair.cancel" })}>
            取消请求
          </button>
        )}
      </div>
    </div>
  );
}

function CodeBlock({ s, send, codeInput, onCodeInput }: Props) {
  const code = typeof s.code === "string" && s.code !== "" ? s.code : undefined;
  return (
    <div className="pair-code">
      {code ? (
        <>
          <strong className="code" id="pair-my-code">
            {spacedCode(code)}
          </strong>
          <span className="code-note">配对码短时有效，请只分享给对方</span>
        </>
      ) : (
        <p className="code-hint">一人生成配对码，另一人输入。</p>
      )}
      <button type="button" id="pair-create" disabled={!s.connected} onClick={() => void send({ op: "pair.create" })}>
        {code ? "刷新配对码" : "生成我的配对码"}
      </button>
      <div className="input-row">
        {/* No native length limit: it would cut a pasted "1234-5678" before the hyphen is dropped. */}
        <input
          id="pair-code-input"
          aria-label="对方的8位配对码"
          inputMode="numeric"
          autoComplete="off"
          placeholder="输入对方的 8 位配对码"
          value={codeInput}
          onChange={(event) => onCodeInput(codeFieldText(event.target.value))}
        />
        <button
          type="button"
          id="pair-request"
          className="primary"
          disabled={!s.connected || !isPairingCode(codeInput)}
          onClick={() => void send({ op: "pair.request", code: codeInput })}
        >
          请求配对
        </button>
      </div>
    </div>
  );
}

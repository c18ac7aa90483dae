// The settings card, opened from the header: the pet's quick menu, a preview of the character,
// the relay service address and the dissolving of the pair.
import { useEffect, useRef, type ReactNode } from "react";
import { inShell, invoke } from "../shell";
import { defaultProfile, DEFAULT_SERVER, type Snapshot } from "../session/records";
import { CharacterGallery } from "./character-gallery";
import type { Send } from "./compose-state";

interface Props {
  s: Snapshot;
  send: Send;
  serverInput: string;
  onServerInput(text: string): void;
  previewOpen: boolean;
  onTogglePreview(): void;
  revokeOpen: boolean;
  onRevokeOpen(open: boolean): void;
  // The problem report block, shown first inside the desktop shell.
  problemReport?: ReactNode;
}

// The application menu's accelerator of the pass-through switch, as this keyboard writes it.
function passThroughShortcut(): string {
  return typeof navigator !== "undefined" && navigator.platform.includes("Mac") ? "⌘⇧I" : "Ctrl+Shift+I";
}

// Pops the pet's context menu up just under the button, in the panel page's viewport pixels.
function openPetMenu(button: HTMLElement): void {
  if (!inShell) return;
  const box = button.getBoundingClientRect();
  void invoke("pet_menu", { x: box.left, y: box.bottom });
}

export function SettingsCard(props: Props) {
  const { s, send, serverInput, onServerInput, previewOpen, onTogglePreview, revokeOpen, onRevokeOpen } = props;
  // The card opens at the foot of the page, often below the view: opening it brings it into view.
  const card = useRef<HTMLElement>(null);
  useEffect(() => card.current?.scrollIntoView?.({ behavior: "smooth", block: "start" }), []);
  return (
    <section ref={card} className="card settings" id="settings" aria-labelledby="settings-heading">
      {inShell ? props.problemReport : null}
      <h2 id="settings-heading">桌宠与连接设置</h2>
      <p className="muted">
        可交互时右键小人即可设置心情、活动、透明度和隐藏。穿透后用菜单栏或{passThroughShortcut()} 恢复；隐藏后用菜单栏或系统托盘显示。
      </p>
      <div className="row">
        <button type="button" id="pet-menu" onClick={(event) => openPetMenu(event.currentTarget)}>
          桌宠快捷菜单
        </button>
        <button type="button" id="character-preview" aria-expanded={previewOpen} onClick={onTogglePreview}>
          {previewOpen ? "收起角色预览" : "看看角色动作"}
        </button>
      </div>
      {previewOpen ? <CharacterGallery profile={s.profile ?? defaultProfile()} /> : null}
      <label htmlFor="server-input">联机服务地址</label>
      <input
        id="server-input"
        placeholder={DEFAULT_SERVER}
        spellCheck={false}
        autoComplete="off"
        value={serverInput}
        onChange={(event) => onServerInput(event.target.value)}
      />
      <p className="muted">双方填写同一个服务地址。公网需 HTTPS；局域网调试可使用私有 IP。</p>
      <div className="row">
        <button
          type="button"
          id="server-save"
          disabled={s.paired !== undefined || s.request !== undefined}
          onClick={() => void send({ op: "server.change", server: serverInput })}
        >
          保存并连接
        </button>
        <button type="button" id="server-reconnect" onClick={() => void send({ op: "native.reconnect" })}>
          重新连接
        </button>
      </div>
      {s.paired !== undefined ? (
        revokeOpen ? (
          <div className="revoke-confirm" role="group" aria-label="解除配对">
            <p>解除后立即停止互通，并删除双方信箱及共同记录的日子。</p>
            <button type="button" id="revoke-confirm" className="danger" onClick={() => void send({ op: "pair.revoke" })}>
              确认解除配对
            </button>
            <button type="button" id="revoke-keep" onClick={() => onRevokeOpen(false)}>
              保留配对
            </button>
          </div>
        ) : (
          <button type="button" id="revoke-open" className="text-button danger" onClick={() => onRevokeOpen(true)}>
            解除配对
          </button>
        )
      ) : null}
    </section>
  );
}

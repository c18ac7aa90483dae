// The pet window: the partner's figure standing on the desktop, acting out the snapshot.
import type { CSSProperties, PointerEvent } from "react";
import { isLetterKind } from "../session/action-kinds";
import { countdownText } from "../session/dates";
import { ActivityLabels, MoodLabels } from "../session/labels";
import { ownLookup } from "../session/own-lookup";
import { unreadLetters } from "../session/unread-letters";
import { useMinuteClock } from "../session/use-minute-clock";
import { useSnapshot } from "../session/use-snapshot";
import { weatherWhisper } from "../session/weather-whisper";
import { AvatarFigure } from "../figures/avatar-figure";
import { MailScene } from "../figures/mail-scene";
import { PetTheatre } from "../figures/pet-theatre";
import { gameBadgeText, nextDay } from "./pet-badges";
import { PetErrorBoundary } from "./pet-error-boundary";
import { petNative } from "./pet-native";
import { readPetSnapshot } from "./pet-snapshot";
import { usePetGestures } from "./use-pet-gestures";
import { usePetPointer } from "./use-pet-pointer";
import { usePetWindowSettings, type PetWindowSettings } from "./use-pet-window-settings";
import "./pet.css";

// Pressing a badge must neither poke nor drag the pet.
function keepPress(event: PointerEvent) {
  event.stopPropagation();
}

function statusTagText(peer: Record<string, unknown>): string {
  return `${ownLookup(MoodLabels, peer.mood) ?? ""} · ${ownLookup(ActivityLabels, peer.activity) ?? ""}`;
}

function rootStyle(settings: PetWindowSettings): CSSProperties {
  return { opacity: settings.opacity };
}

function PetWindowContent({ snapshot, settings }: { snapshot: unknown; settings: PetWindowSettings }) {
  useMinuteClock();
  const s = readPetSnapshot(snapshot);
  const { pose, caption, poke } = usePetGestures(s);
  const { interactive } = settings;
  const pointer = usePetPointer(interactive, () => {
    poke();
    petNative.openPanel();
  });

  const whisper = s.dnd ? "" : weatherWhisper(s.peerPlace);
  const bubble = caption || whisper;
  const unread = unreadLetters(s.actions, s.reads);
  const invitation = s.invitation && !s.dnd && s.receive && !s.busy;
  const gameText = caption ? "" : gameBadgeText(s.game, s.dnd, s.busy);
  const day = caption || gameText ? undefined : nextDay(s.days);
  const outbound = s.outbound && isLetterKind(s.outbound.kind) ? s.outbound : undefined;

  return (
    <div
      className={interactive ? "pet-window interactive" : "pet-window"}
      style={rootStyle(settings)}
      data-pose={pose}
      {...pointer}
    >
      {bubble ? <div className="bubble">{bubble}</div> : null}
      <PetTheatre pose={pose} profile={s.peerProfile} />
      <MailScene mode="receive" event={s.delivery} />
      <MailScene mode="send" event={outbound} profile={s.profile} />
      {!caption && s.peerProfile ? <div className="status-tag">{statusTagText(s.peerProfile)}</div> : null}
      {unread > 0 ? (
        <button
          type="button"
          className="envelope"
          aria-label={`打开信箱，${unread} 封未读`}
          onPointerDown={keepPress}
          onClick={() => petNative.openSection("inbox")}
        >
          ✉ <b>{unread}</b>
        </button>
      ) : null}
      {invitation ? (
        <button type="button" className="pet-task-badge" onPointerDown={keepPress} onClick={() => petNative.openSection("room")}>
          ✉ 小使者带来一个邀请
        </button>
      ) : null}
      {/* The badge and the pill share the strip under the figure's feet, side by side. */}
      {gameText || day || interactive ? (
        <div className="pet-dock">
          {gameText ? (
            <button type="button" className="pet-day" onPointerDown={keepPress} onClick={() => petNative.openSection("games")}>
              {gameText}
            </button>
          ) : null}
          {day ? (
            <button type="button" className="pet-day" onPointerDown={keepPress} onClick={() => petNative.openSection("days")}>
              ▦ {day.title} · {countdownText(day)}
            </button>
          ) : null}
          {interactive ? (
            <button type="button" className="exit-interaction" onPointerDown={keepPress} onClick={petNative.endInteraction}>
              右键设置 · 点此恢复穿透
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

// What the window shows when its content cannot render: the plain figure, nothing else.
function BareFigure({ settings }: { settings: PetWindowSettings }) {
  return (
    <div className="pet-window" style={rootStyle(settings)} data-pose="idle" data-fallback="">
      <div className="pet-theatre">
        <AvatarFigure />
      </div>
    </div>
  );
}

// The snapshot and the native settings are held above the error boundary, so their listeners
// live on while a broken snapshot shows the bare figure, and the next snapshot tries again.
export function PetWindowView() {
  const snapshot = useSnapshot();
  const settings = usePetWindowSettings();
  return (
    <PetErrorBoundary resetKey={snapshot} fallback={<BareFigure settings={settings} />}>
      <PetWindowContent snapshot={snapshot} settings={settings} />
    </PetErrorBoundary>
  );
}

// What the panel says about the partner's reachability, derived from the snapshot.
import type { Snapshot } from "../session/records";

type Presence = Pick<Snapshot, "connected" | "connecting" | "paired" | "peerOnline" | "peerAvailable">;

// Care actions and replies to instant actions need the partner online and available.
export function interactionAvailable(s: Presence): boolean {
  return s.connected === true && s.paired !== undefined && s.peerOnline === true && s.peerAvailable === true;
}

export function statusLine(s: Presence): string {
  if (s.connected) {
    if (!s.paired) return "还没有配对";
    if (!s.peerOnline) return "对方离线";
    return s.peerAvailable ? "对方在线 · 可以互动" : "对方正安静陪伴 · 可以留信";
  }
  return s.connecting ? "正在连接…" : "服务未连接";
}

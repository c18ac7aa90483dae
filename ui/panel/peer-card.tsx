// The partner card: the partner's figure, whether they can be reached, and their shared status.
import type { ReactNode } from "react";
import { ActivityLabels, MoodLabels } from "../session/labels";
import { ownLookup } from "../session/own-lookup";
import type { Profile, Snapshot } from "../session/records";
import { clockText } from "./clock-text";
import { interactionAvailable, statusLine } from "./presence";

interface Props {
  s: Snapshot;
  // The partner's figure, drawn large; absent while no figure is available.
  figure?: ReactNode;
}

function statusUpdateLine(profile: Profile): string {
  const updated = profile.updated !== 0 ? `状态更新于 ${clockText(profile.updated)}` : "对方还没有分享状态";
  return profile.expires > 0 ? `${updated} · ${clockText(profile.expires)} 到期` : updated;
}

export function PeerCard({ s, figure }: Props) {
  const peer = s.peerProfile;
  const heading = s.paired ? (peer?.nickname ?? "对方的小分身") : "留一个位置，给想念的人";
  return (
    <section className="peer-card" id="peer">
      {figure}
      <div className="peer-text">
        <span className="status" role="status" id="peer-status">
          <span className={interactionAvailable(s) ? "dot online" : "dot"} aria-hidden="true" />
          {statusLine(s)}
        </span>
        <h2>{heading}</h2>
        {peer ? (
          <>
            <div className="tags">
              <span>{ownLookup(MoodLabels, peer.mood) ?? ""}</span>
              <span>{ownLookup(ActivityLabels, peer.activity) ?? ""}</span>
            </div>
            <p className="muted">{statusUpdateLine(peer)}</p>
          </>
        ) : null}
        <p className="hero-caption">忙自己的，也能轻轻陪着你。</p>
      </div>
    </section>
  );
}

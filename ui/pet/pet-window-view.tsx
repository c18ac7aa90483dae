import { MoodLabels } from "../session/labels";
import { defaultProfile } from "../session/records";
import { useSnapshot } from "../session/use-snapshot";

// The pet window: the partner's figure and status.
export function PetWindowView() {
  const s = useSnapshot();
  const peer = s.peerProfile ?? defaultProfile();
  return (
    <div className="pet-view" data-avatar={peer.avatar}>
      <span className="pet-tag">
        {peer.nickname} · {MoodLabels[peer.mood]}
      </span>
    </div>
  );
}

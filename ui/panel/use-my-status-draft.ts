// The status editor's draft: while closed it is the shared profile itself; opening starts from
// that profile, and a stored status closes the editor again.
import { useState } from "react";
import { readProfile } from "../session/profile-reader";
import { defaultProfile, type Profile, type Snapshot } from "../session/records";
import { DEFAULT_STATUS_DURATION, type StatusDuration } from "./avatar-choices";
import { useStatusSaving } from "./use-status-saving";

export function useMyStatusDraft(s: Snapshot) {
  const current = s.profile ? readProfile(s.profile) : defaultProfile();
  const [editing, setEditing] = useState(false);
  const [edited, setDraft] = useState<Profile>(current);
  const [duration, setDuration] = useState<StatusDuration>(DEFAULT_STATUS_DURATION);
  const saving = useStatusSaving(s, () => setEditing(false));
  const draft = editing ? edited : current;
  const change = (fields: Partial<Profile>) => setDraft((d) => ({ ...d, ...fields }));

  const toggle = () => {
    saving.end();
    if (!editing) setDraft(current);
    setEditing(!editing);
  };

  return { editing, toggle, draft, change, duration, setDuration, saving };
}

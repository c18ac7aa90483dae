// A text box that is emptied when the record it sent arrives (see sent-box.ts). `matching`
// counts the records that carry a given trimmed text; the returned action marks the box's
// current text as sent. With `olderAnswer` a matching record that existed before answers too.
import { useEffect, useState } from "react";
import { boxSent, boxSettled, type SentBox } from "./sent-box";

export function useSentBox(
  box: string,
  setBox: (text: string) => void,
  matching: (text: string) => number,
  olderAnswer = false,
): () => void {
  const [sent, setSent] = useState<SentBox | undefined>();
  const matches = sent ? matching(sent.text) : 0;
  useEffect(() => {
    if (!sent) return;
    const { arrived, empty } = boxSettled(sent, box, matches);
    if (!arrived) return;
    if (empty) setBox("");
    setSent(undefined);
  }, [sent, box, matches, setBox]);
  return () => setSent(boxSent(box, matching(box.trim()), olderAnswer));
}

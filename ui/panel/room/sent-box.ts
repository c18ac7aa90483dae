// A text box whose text was sent: it is emptied once the record it produced arrives, and only
// while it still holds exactly what was sent, so words typed since then are never lost.
export interface SentBox {
  // The box's text when it was sent, and the trimmed text the record will carry.
  box: string;
  text: string;
  // How many matching records existed when it was sent: an older identical one is no answer,
  // unless older ones answer too.
  before: number;
}

// `olderAnswer`: the service takes a record identical to one of the user's own as a retry and
// stores nothing new, so any matching record, also one that existed before, answers the box.
export function boxSent(box: string, matchesNow: number, olderAnswer = false): SentBox {
  return { box, text: box.trim(), before: olderAnswer ? 0 : matchesNow };
}

// After the records changed: whether a new matching record arrived, and whether the box
// should be emptied.
export function boxSettled(sent: SentBox, box: string, matchesNow: number): { arrived: boolean; empty: boolean } {
  const arrived = matchesNow > sent.before;
  return { arrived, empty: arrived && box === sent.box };
}

// Brings a section of the panel into view, its top at the top of the view. A section inside a
// closed fold (details) takes no room and could not be seen, so the folds around it open first.
// An id that names no element at that moment does nothing.
export function revealSection(id: unknown, behavior: ScrollBehavior): void {
  if (typeof id !== "string" || id === "") return;
  const element = document.getElementById(id);
  if (!element) return;
  for (let fold = element.parentElement?.closest("details"); fold; fold = fold.parentElement?.closest("details")) {
    fold.open = true;
  }
  element.scrollIntoView({ behavior, block: "start" });
}

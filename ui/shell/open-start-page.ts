// A window's own page opened in a plain browser: the start page, with the same query, shows
// what a browser is given for that view.
export function openStartPage(): void {
  window.location.replace(`index.html${window.location.search}`);
}

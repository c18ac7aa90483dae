// Lets a script-error code through once per interval. A script error that repeats (a failing
// timer or frame callback) would otherwise be recorded and reported hundreds of times a minute:
// each report takes one of the session window's request slots and each record rewrites the log.
export const CLIENT_ERROR_INTERVAL_MS = 10_000;

export function codeThrottle<C>(interval: number = CLIENT_ERROR_INTERVAL_MS, now: () => number = Date.now): (code: C) => boolean {
  const last = new Map<C, number>();
  return (code) => {
    const at = now();
    const previous = last.get(code);
    if (previous !== undefined && at - previous < interval) return false;
    last.set(code, at);
    return true;
  };
}

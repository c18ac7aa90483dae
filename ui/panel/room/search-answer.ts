// Tells which list the room's search mode shows after a search or a citation jump was sent.
// The service answers by changing the room's `search`; a refusal only sets the snapshot's
// error and leaves the previous answer in place, which must not be shown under the new query.
import type { RoomMessage } from "../../session/records";

export type SearchStatus =
  // Sent; neither an answer nor a failure seen yet.
  | "waiting"
  // A snapshot without an error came and the list did not change: the same answer again
  // (or a snapshot before the answer); shown, but a failure still turns it to "failed".
  | "quiet"
  // The list changed after sending: this is the answer.
  | "answered"
  // The request failed: nothing is shown until the list changes.
  | "failed";

export interface SearchRequest {
  status: SearchStatus;
  // The room's `search` and the snapshot's error when the request was sent.
  listAtSend: string;
  errorAtSend: string;
}

export const listKey = (list: readonly RoomMessage[] | undefined): string => JSON.stringify(list ?? null);

export function searchSent(list: readonly RoomMessage[] | undefined, error: string | undefined): SearchRequest {
  return { status: "waiting", listAtSend: listKey(list), errorAtSend: error ?? "" };
}

// The request's status after a snapshot with this `search` and error.
export function searchObserved(request: SearchRequest, list: readonly RoomMessage[] | undefined, error: string | undefined): SearchRequest {
  if (request.status === "answered") return request;
  const status = nextStatus(request, listKey(list) !== request.listAtSend, error ?? "");
  return status === request.status ? request : { ...request, status };
}

function nextStatus(request: SearchRequest, changed: boolean, error: string): SearchStatus {
  if (changed) return "answered";
  if (request.status === "failed") return "failed";
  if (error !== "" && error !== request.errorAtSend) return "failed";
  if (error === "") return "quiet";
  return request.status;
}

// The hand-over to the session window failed: no answer will come.
export const searchFailed = (request: SearchRequest): SearchRequest => ({ ...request, status: "failed" });

export function shownSearch(request: SearchRequest | undefined, list: readonly RoomMessage[] | undefined): readonly RoomMessage[] {
  if (request && (request.status === "waiting" || request.status === "failed")) return [];
  return list ?? [];
}

import { z } from "zod";
import { ReportCategories, TelemetryCodes, TelemetryEvents } from "../tables/generated/protocol-words";

// The vocabulary of usage statistics and problem reports, from config/shared/protocol-words.json.
export { ReportCategories, TelemetryCodes, TelemetryEvents };

export type TelemetryEvent = (typeof TelemetryEvents)[number];
export type TelemetryCode = (typeof TelemetryCodes)[number];
export type ReportCategory = (typeof ReportCategories)[number];
// The codes of a script error: one thrown, or a promise rejected without a handler.
export type ClientErrorCode = Extract<TelemetryCode, "CLIENT_ERROR" | "UNHANDLED_REJECTION">;

export const TelemetrySchemas = {
  event: z.enum(TelemetryEvents),
  code: z.enum(TelemetryCodes),
  category: z.enum(ReportCategories),
};

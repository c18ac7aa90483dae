import { z } from "zod";

// The vocabulary of usage statistics and problem reports, in the order the service lists it.
export const TelemetryEvents = ["app.open", "panel.open", "tab.note", "tab.drawing", "client.error"] as const;
export const TelemetryCodes = ["NONE", "CLIENT_ERROR", "UNHANDLED_REJECTION", "TRANSPORT_ERROR"] as const;
export const ReportCategories = ["connection", "message", "garden", "game", "display", "other"] as const;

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

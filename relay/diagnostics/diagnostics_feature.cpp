// Usage statistics and problem reports. Reports live in the storage core's table.
#include "protocol/protocol_words.h"
#include "relay/core/feature.h"
#include "relay/core/request_rules.h"
#include "relay/diagnostics/diagnostic_ops.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

using protocol::kReportCategories;
using protocol::kTelemetryCodes;
using protocol::kTelemetryEvents;

bool telemetry_record_rule(const json& m) {
  // contains() guards each lookup that follows it, since operator[] on a const json needs the key.
  // Limiting event and code to fixed word lists also matters to telemetry_record, which puts both
  // into its log line as they are.
  return has_only(m, {"op", "rid", "id", "event", "code"}) && is_uuid_member(m, "id") && m.contains("event") &&
         is_word(m["event"], kTelemetryEvents) && m.contains("code") && is_word(m["code"], kTelemetryCodes);
}

bool diagnostic_report_rule(const json& m) {
  // traceId may be missing, but must be a UUID when present. Without it, diagnostic_report stores
  // an empty trace and logs "-".
  return has_only(m, {"op", "rid", "category", "traceId"}) && m.contains("category") &&
         is_word(m["category"], kReportCategories) && (!m.contains("traceId") || is_uuid_member(m, "traceId"));
}

}  // namespace

const Feature& diagnostics_feature() {
  // one_bool has to stay paired with the preference op, because its handler calls get<bool>(),
  // which throws on any other type.
  static const Feature feature{
      .name = "diagnostics",
      .ops = {{"telemetry.record", telemetry_record_rule, telemetry_record},
              {"telemetry.preference", one_bool("enabled"), telemetry_preference},
              {"diagnostic.report", diagnostic_report_rule, diagnostic_report}},
      .sweep = sweep_reports,
  };
  return feature;
}

}  // namespace nookling::relay

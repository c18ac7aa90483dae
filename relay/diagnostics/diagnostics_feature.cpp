// Usage statistics and problem reports. Reports live in the storage core's table.
#include <array>
#include <string_view>

#include "relay/core/feature.h"
#include "relay/core/request_rules.h"
#include "relay/diagnostics/diagnostic_ops.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

constexpr std::array<std::string_view, 5> kTelemetryEvents{"app.open", "panel.open", "tab.note", "tab.drawing",
                                                           "client.error"};
constexpr std::array<std::string_view, 4> kTelemetryCodes{"NONE", "CLIENT_ERROR", "UNHANDLED_REJECTION",
                                                          "TRANSPORT_ERROR"};
constexpr std::array<std::string_view, 6> kReportCategories{"connection", "message", "garden",
                                                            "game",       "display", "other"};

bool telemetry_record_rule(const json& m) {
  return has_only(m, {"op", "rid", "id", "event", "code"}) && is_uuid_member(m, "id") && m.contains("event") &&
         is_word(m["event"], kTelemetryEvents) && m.contains("code") && is_word(m["code"], kTelemetryCodes);
}

bool diagnostic_report_rule(const json& m) {
  return has_only(m, {"op", "rid", "category", "traceId"}) && m.contains("category") &&
         is_word(m["category"], kReportCategories) && (!m.contains("traceId") || is_uuid_member(m, "traceId"));
}

}  // namespace

const Feature& diagnostics_feature() {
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

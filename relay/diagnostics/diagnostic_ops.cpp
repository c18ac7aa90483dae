/*
 * Records usage events and problem reports, and stores a device's choice about the former. An
 * event goes only to the log, and only when the device has agreed; a report goes to storage first
 * and is logged once it is there. The handlers read required members without checks, so the
 * request rules must have passed before they run.
 */
#include "relay/diagnostics/diagnostic_ops.h"

#include "relay/core/error_codes.h"
#include "relay/core/random_ids.h"
#include "relay/core/relay_log.h"
#include "relay/core/storage_failure.h"

namespace nookling::relay {

using nlohmann::json;

Answer telemetry_record(Relay& relay, const std::string& device, const json& request) {
  // Accepted either way, so the program need not know the setting; kept only with consent.
  if (relay.storage.telemetry_enabled(device))
    log_line("telemetry event=" + request["event"].get<std::string>() + " code=" + request["code"].get<std::string>() +
             " device=" + device);
  return json::object();
}

Answer telemetry_preference(Relay& relay, const std::string& device, const json& request) {
  if (auto status = relay.storage.set_telemetry(device, request["enabled"].get<bool>()); !status)
    return storage_failure(status);
  return json::object();
}

Answer diagnostic_report(Relay& relay, const std::string& device, const json& request) {
  std::string trace = request.value("traceId", "");
  // A refused insert is tried again with a fresh random number, which gets past a ticket that is
  // already taken. After four refusals the device is told CAPACITY.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::string ticket = "NK-" + random_digits(8);
    if (relay.storage.add_report(ticket, device, request["category"].get<std::string>(), trace, relay.now())) {
      log_line("problem report ticket=" + ticket + " category=" + request["category"].get<std::string>() +
               " trace=" + (trace.empty() ? "-" : trace) + " device=" + device);
      // Runs after the insert, so the new report counts towards the device's limit.
      if (auto kept = relay.storage.keep_latest_reports(device, relay.limits.reports_per_device); !kept)
        return storage_failure(kept);
      return json{{"ticket", ticket}};
    }
  }
  return refuse(codes::kCapacity);
}

void sweep_reports(Relay& relay) {
  // With now at 1,000,000 and a lifetime of 600,000, reports from before 400,000 go. No request is
  // waiting for an answer here, so a failure is only logged and a later sweep can try again.
  if (auto swept = relay.storage.delete_reports_before(relay.now() - relay.limits.report_ttl_ms); !swept)
    log_storage_failure(swept.error());
}

}  // namespace nookling::relay

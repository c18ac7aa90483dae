// The bodies of the commands diagnostic_record and diagnostic_export.
#include <chrono>

#include "src/diagnostics/diagnostics_log.h"
#include "src/main/commands.h"
#include "base/utf8.h"

namespace nookling {

// The caller is tested before the log is touched, so a refused window writes nothing. Success is
// answered with null.
Reply diagnostic_record(const std::string& caller, Runtime& runtime, const std::string& code,
                        const std::optional<std::string>& trace) {
  if (caller != kManagerWindow) return fail(kManagerOnly);
  if (auto recorded = record_diagnostic(runtime.data_dir(), code, trace); !recorded)
    return fail(recorded.error());
  return Json(nullptr);
}

Reply diagnostic_export(const std::string& caller, shell::Shell& shell, Runtime& runtime) {
  if (caller != kManagerWindow) return fail(kManagerOnly);
  // The clock is read once, and this value names the export file.
  auto secs = diagnostics::unix_seconds(std::chrono::system_clock::now());
  auto desktop = shell.desktop_dir();
  // The lookup's own error is replaced by one fixed text.
  if (!desktop) return fail(diagnostics::kNoDesktop);
  auto path = desktop.value() / diagnostics::export_file_name(secs);
  if (auto exported = export_diagnostics(runtime.data_dir(), path); !exported) return fail(exported.error());
  // A path may hold bytes that are not UTF-8, which the JSON library refuses to serialise, so it
  // is converted first.
  return Json(to_valid_utf8(path.string()));
}

}  // namespace nookling

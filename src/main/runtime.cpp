#include "src/main/runtime.h"

#include "base/whole_file.h"

namespace nookling {

Status save_settings(Runtime& runtime) {
  // The lock covers building the bytes only, never the file work.
  std::string bytes = runtime.settings.with([](const Settings& settings) { return settings_json(settings); });
  return replace_whole_file(runtime.settings_path, bytes);
}

}  // namespace nookling

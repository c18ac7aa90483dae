// settings.json as the program reads it at start: any bytes in the file give settings within
// their ranges, and the settings the program writes back read as the same settings.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/main/settings.h"
#include "src/url/server_address.h"

namespace {

using namespace nookling;

const std::filesystem::path& settings_file() {
  static const fuzz::ScratchPath file("settings.json");
  return file.path();
}

void write_file(std::string_view bytes) {
  std::ofstream out(settings_file(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzz::require;
  write_file(fuzz::as_text(data, size));
  const Settings loaded = load_settings(settings_file());
  require(loaded.opacity >= kMinOpacity && loaded.opacity <= kMaxOpacity, "opacity within its range");
  auto server = validate_server(loaded.server);
  require(server && server.value() == loaded.server, "the loaded address is a normalised one");

  write_file(settings_json(loaded));
  const Settings again = load_settings(settings_file());
  require(again.server == loaded.server && again.hidden == loaded.hidden && again.opacity == loaded.opacity &&
              again.interactive == loaded.interactive,
          "written settings read back the same");
  return 0;
}

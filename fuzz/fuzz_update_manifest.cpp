// The update channel's manifest (stable.json) as the updater reads it, then handed to the page
// as the page sees it, serialised strictly.
#include "fuzz/fuzz_support.h"
#include "src/update/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nookling;
  const std::string_view text = fuzz::as_text(data, size);
  (void)update::is_rfc3339_date_time(text);
  auto manifest = update::parse_update_manifest(text);
  if (!manifest) return 0;
  if (manifest.value().pub_date)
    fuzz::require(update::is_rfc3339_date_time(*manifest.value().pub_date), "a read pub_date is a date and time");
  (void)update::manifest_json(manifest.value()).dump();  // throws on text that is not UTF-8
  return 0;
}

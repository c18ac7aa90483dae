/*
 * Collects files in memory, compresses them and hands them out as an asset table shaped like the
 * generated one.
 */
#include "tests/config/synthetic_assets.h"

#include <brotli/encode.h>

#include <algorithm>
#include <stdexcept>

namespace nookling::config::testing {

std::string brotli(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
  // Goes in as the room available and comes back as the bytes written, to which the buffer is then
  // cut.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli failed");
  }
  out.resize(size);
  return out;
}

SyntheticAssets& SyntheticAssets::add(std::string path, std::string plain, std::string content_type,
                                      std::optional<std::string> compressed) {
  // plain_size comes from `plain` even when a stream is given, so a test can pair a stream with a
  // size that does not match it.
  const std::string stream = compressed ? *compressed : brotli(plain);
  files_.push_back({std::move(path), std::move(content_type), {stream.begin(), stream.end()}, plain.size()});
  return *this;
}

// The result points into this object, which must outlive it; another call rebuilds the same
// storage. Sorting by path gives the order of the generated table.
EmbeddedAssets SyntheticAssets::table(std::string_view script_hash) {
  assets_.clear();
  for (const auto& file : files_) assets_.push_back({file.path, file.compressed, file.plain_size, file.content_type});
  std::ranges::sort(assets_, {}, &Asset::path);
  start_page_ = {"/index.html", "/assets/app.js", script_hash};
  return {assets_, {&start_page_, 1}};
}

}  // namespace nookling::config::testing

// Serving an embedded file: lookup by the request path, then a streaming Brotli decode on the
// file's first request; later requests share the decoded bytes.
#include <brotli/decode.h>

#include <array>
#include <memory>

#include "config/app_context.h"
#include "config/app_context_record.h"
#include "config/asset_lookup.h"

namespace nookling::config {
namespace {

constexpr std::size_t kBufferSize = 4096;

// Ties the decoder to a unique_ptr, so every early return in decompress frees it.
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Decodes through 4,096-byte buffers straight into the body.
Expected<std::vector<std::uint8_t>> decompress(const Asset& asset) {
  const auto corrupt = [&] { return fail("embedded asset " + std::string(asset.path) + " is corrupt"); };
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return fail("out of memory decoding " + std::string(asset.path));

  std::vector<std::uint8_t> body;
  body.reserve(asset.plain_size);
  std::array<std::uint8_t, kBufferSize> output{};
  std::size_t offset = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    // The last chunk is whatever remains: 10000 compressed bytes go in as 4096, 4096 and 1808 when
    // the decoder takes each chunk whole.
    const std::size_t chunk = std::min(kBufferSize, asset.compressed.size() - offset);
    const std::uint8_t* next_in = asset.compressed.data() + offset;
    std::size_t available_in = chunk;
    // One input chunk can expand to more than one output buffer. The decoder moves next_in and
    // available_in itself, so each round continues where the last one stopped, with an empty
    // output buffer.
    do {
      std::uint8_t* next_out = output.data();
      std::size_t available_out = output.size();
      result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out,
                                             nullptr);
      if (result == BROTLI_DECODER_RESULT_ERROR) return corrupt();
      body.insert(body.end(), output.data(), next_out);
      // Checked after each buffer, so a stream that expands too far is stopped at most 4096 bytes
      // past its declared size.
      if (body.size() > asset.plain_size) return corrupt();
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    // Only the bytes the decoder consumed count. If the stream ends in the middle of a chunk, the
    // offset stays short of the end and the check after the loop reports the leftover data.
    offset += chunk - available_in;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    // Without this check a truncated stream would loop forever on chunks of zero bytes. An empty
    // stream is also caught here.
    if (offset >= asset.compressed.size()) return corrupt();  // stream ends early
  }
  if (offset != asset.compressed.size() || body.size() != asset.plain_size) return corrupt();
  return body;
}

// Takes the first candidate that is in the table: "/pet" tries "/pet", "/pet.html" and
// "/pet/index.html", then falls back to the start page. The result is null only if the start page
// is missing too.
const Asset* find_asset(const AppContext& context, std::string_view request_path) {
  for (const auto& candidate : asset_lookup_candidates(request_path)) {
    if (const auto found = context.assets_by_path.find(candidate); found != context.assets_by_path.end()) {
      return found->second;
    }
  }
  const auto start_page = context.assets_by_path.find(kStartPage);
  return start_page == context.assets_by_path.end() ? nullptr : start_page->second;
}

// The asset's decoded bytes, decoding them (once, whichever thread asks first) if still needed.
Expected<std::shared_ptr<const std::vector<std::uint8_t>>> decoded_body(const AppContext& context, const Asset& asset) {
  // The position comes from pointer subtraction, so `asset` must be an element of this record's
  // own array. The slot is writable although the record is const, because constness does not pass
  // through the unique_ptr.
  DecodedAsset& slot = context.decoded[static_cast<std::size_t>(&asset - context.assets.assets.data())];
  // Threads that ask for the same asset meanwhile wait here until the first one is done; other
  // assets have their own flags and are not held up. Afterwards the slot no longer changes, so it
  // is read without a lock.
  std::call_once(slot.once, [&] {
    auto body = decompress(asset);
    if (body) {
      slot.body = std::make_shared<const std::vector<std::uint8_t>>(std::move(body).value());
    } else {
      slot.error = body.error();  // a damaged stream stays damaged: no second attempt
    }
  });
  if (!slot.body) return fail(slot.error);
  return slot.body;
}

}  // namespace

Expected<ServedAsset> serve_asset(const AppContext& context, std::string_view request_path) {
  const Asset* asset = find_asset(context, request_path);
  if (!asset) return fail("the embedded web app has no start page");
  auto body = decoded_body(context, *asset);
  if (!body) return Error{body.error()};

  ServedAsset served;
  served.path = asset->path;
  served.body = std::move(body).value();
  served.content_type = asset->content_type;
  if (asset->content_type == "text/html") served.content_security_policy = page_security_policy(context, asset->path);
  return served;
}

}  // namespace nookling::config

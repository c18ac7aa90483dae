// The device record as read from the credential store, the key document inside it and the
// login signature made with it. The input is used twice: as the stored secret text, and as
// the raw bytes of a key document.
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/access/device_key.h"
#include "src/access/device_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nookling::access;
  using nookling::fuzz::require;
  static const std::string kNonce(64, 'a');

  if (auto record = parse_device_record(nookling::fuzz::as_text(data, size))) {
    auto key = load_device_key(record.value());
    auto signature = sign_challenge(key, kNonce);
    if (key) {
      require(signature.ok(), "a loaded key signs");
      require(verify_challenge_signature(key.value().public_key, kNonce, signature.value()),
              "a signature verifies with the key's own public key");
    }
  }

  // The reader takes exactly what the writer writes.
  if (auto key = decode_device_key(std::span(data, size))) {
    const std::vector<std::uint8_t> written = encode_device_key(key.value());
    require(written == std::vector<std::uint8_t>(data, data + size), "a read key document is written back unchanged");
  }
  return 0;
}

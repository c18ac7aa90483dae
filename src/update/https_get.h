#pragma once
// One HTTPS GET for the updater: the certificate is verified against the given trust and the
// host name against the address; the whole exchange (name resolution to the last byte) has one
// time limit; the body has a size cap; a redirect is followed only to the same host and port
// over HTTPS. Plain HTTP is never spoken.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "src/transport/socket_connection.h"

namespace nookling::update {

struct HttpsGetOptions {
  TlsContextSource tls;
  std::chrono::steady_clock::duration limit = std::chrono::seconds(20);
  std::uint64_t max_bytes = 1 << 20;
  int max_redirects = 5;
  // Called with the body's announced length (nullopt when the server gives none, or 0) once
  // the response is known to be a 200, then with each chunk as it arrives.
  std::function<void(std::optional<std::uint64_t>)> started;
  std::function<void(std::string_view)> chunk;
  // Checked between chunks; true stops the transfer with "cancelled".
  std::function<bool()> cancelled;
};

// Errors are short reasons: "not an HTTPS address", "timed out", "HTTP status 404", "larger
// than 1048576 bytes", "redirect to another host refused", "TLS handshake failed", ...
Status https_get(std::string_view address, const HttpsGetOptions& options);

// The same, collecting the body (for small documents such as the manifest).
Expected<std::string> https_get_text(std::string_view address, HttpsGetOptions options);

}  // namespace nookling::update

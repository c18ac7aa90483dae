#pragma once
// The relay's one client for outside HTTP services (the assistant's chat API, the weather
// API): one request and its answer per call, over TLS verified against the system's root
// authorities and the server's host name, with a time limit on the whole exchange (name
// lookup included) and a bound on the answer's size. Plain http is for this computer only.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/expected.h"

namespace nookling::relay {

// Where a service lives: "https://HOST[:PORT][/PATH]".
struct HttpAddress {
  bool tls = true;
  std::string host;
  std::string port;
  std::string path;  // without a trailing "/"; may be empty
};

// Checks an address the operator configured; `what` names the setting in the message.
// Refuses user information, queries and fragments, and plain http for a host elsewhere.
Expected<HttpAddress> parse_http_address(const std::string& address, std::string_view what);

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string target;          // path and query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct HttpResponse {
  int status = 0;
  std::string body;
};

// Why an exchange brought no answer.
inline constexpr std::string_view kHttpUnreachable = "unreachable";  // lookup, connection, TLS or a broken answer
inline constexpr std::string_view kHttpTimedOut = "timed out";
inline constexpr std::string_view kHttpCancelled = "cancelled";

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Blocks the calling thread (never the relay's event loop) until the answer, the time limit
  // or `cancelled`, whichever comes first; the error is one of the texts above.
  Expected<HttpResponse> send(const HttpAddress& address, const HttpRequest& request,
                              std::chrono::milliseconds timeout, const std::atomic<bool>& cancelled,
                              std::size_t max_body) const;

 private:
  struct Tls;
  std::unique_ptr<Tls> tls_;
};

}  // namespace nookling::relay

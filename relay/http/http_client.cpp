/*
 * Sends one HTTP or HTTPS request and waits for its answer. The configured address is parsed once
 * into an HttpAddress; send() then builds the message and starts a coroutine on an io_context of
 * its own, which resolves, connects, shakes hands for TLS and exchanges the message. send() drives
 * that context in short slices on the calling thread and looks at the cancel flag and the deadline
 * in between. The coroutine reports through an Outcome, and the TLS context is shared by the
 * client's calls.
 */
#include "relay/http/http_client.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace nookling::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using asio::ip::tcp;
using SteadyTime = std::chrono::steady_clock::time_point;

namespace {

// The longest single slice of waiting, so a cancel or a passed deadline is looked at about every
// 20 ms.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

bool is_loopback(const std::string& host) {
  if (host == "localhost") return true;
  boost::system::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  return !ec && address.is_loopback();
}

// Filled by the coroutine and read by send() on the same thread, so it needs no lock. `response`
// counts only when `done` is set and `failed` is not.
struct Outcome {
  bool done = false;
  bool failed = false;
  HttpResponse response;
};

template <class Stream>
asio::awaitable<void> exchange(Stream& stream, const http::request<http::string_body>& request, std::size_t max_body,
                               Outcome& out) {
  co_await http::async_write(stream, request, asio::use_awaitable);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(max_body);
  // The header first: its declared length meets the limit before any of the body is read.
  co_await http::async_read_header(stream, buffer, parser, asio::use_awaitable);
  co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
  // A body of exactly max_body bytes passes; one byte more throws, which run_exchange turns into
  // `failed`.
  if (parser.get().body().size() > max_body) throw boost::system::system_error(http::error::body_limit);
  out.response.status = static_cast<int>(parser.get().result_int());
  out.response.body = std::move(parser.get().body());
}

asio::awaitable<void> run_exchange(const HttpAddress& address, const http::request<http::string_body>& request,
                                   ssl::context& tls, SteadyTime deadline, std::size_t max_body, Outcome& out) {
  try {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto addresses = co_await resolver.async_resolve(address.host, address.port, asio::use_awaitable);
    if (address.tls) {
      beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
      // Server name indication carries host names, not IP addresses, so it is set only when the
      // host does not parse as an address.
      boost::system::error_code not_ip;
      (void)asio::ip::make_address(address.host, not_ip);
      if (not_ip && !SSL_set_tlsext_host_name(stream.native_handle(), address.host.c_str()))
        throw boost::system::system_error(asio::error::invalid_argument);
      stream.set_verify_mode(ssl::verify_peer);
      // Verifying the chain alone would accept a valid certificate of another host; this ties it
      // to the host asked for. It must be set before the handshake.
      stream.set_verify_callback(ssl::host_name_verification(address.host));
      // An absolute time set once, so connecting, the handshake, writing and reading share what
      // the lookup has left of the limit.
      beast::get_lowest_layer(stream).expires_at(deadline);
      co_await beast::get_lowest_layer(stream).async_connect(addresses, asio::use_awaitable);
      co_await stream.async_handshake(ssl::stream_base::client, asio::use_awaitable);
      co_await exchange(stream, request, max_body, out);
    } else {
      beast::tcp_stream stream(executor);
      stream.expires_at(deadline);
      co_await stream.async_connect(addresses, asio::use_awaitable);
      co_await exchange(stream, request, max_body, out);
    }
  } catch (const std::exception&) {
    // No exception may leave the coroutine: `done` below would stay false and send() would wait
    // until the deadline.
    out.failed = true;
  }
  out.done = true;
}

}  // namespace

Expected<HttpAddress> parse_http_address(const std::string& text, std::string_view what) {
  const std::string name(what);
  HttpAddress address;
  std::string rest;
  if (text.rfind("https://", 0) == 0) {
    rest = text.substr(8);
  } else if (text.rfind("http://", 0) == 0) {
    address.tls = false;
    rest = text.substr(7);
  } else {
    return fail(name + " must start with https://");
  }
  // Without a slash, find gives npos, so the whole rest is the authority and the path is empty.
  auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "" : rest.substr(slash);
  if (authority.find_first_of("@?#") != std::string::npos || path.find_first_of("?#") != std::string::npos)
    return fail(name + " may hold only a scheme, a host, a port and a path");
  // Brackets keep an IPv6 address's colons apart from the port's: [::1]:8080 gives host ::1 and
  // port 8080.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return fail(name + "'s host is not well formed");
    address.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return fail(name + "'s host is not well formed");
      address.port = authority.substr(close + 2);
    }
  } else {
    // An IPv6 address without brackets is cut at its first colon: ::1 leaves an empty host and is
    // refused below.
    auto colon = authority.find(':');
    address.host = authority.substr(0, colon);
    if (colon != std::string::npos) address.port = authority.substr(colon + 1);
  }
  if (address.host.empty()) return fail(name + " has no host");
  if (address.port.empty()) address.port = address.tls ? "443" : "80";
  if (address.port.find_first_not_of("0123456789") != std::string::npos || address.port.size() > 5)
    return fail(name + "'s port is not a number");
  if (!address.tls && !is_loopback(address.host)) return fail(name + " must use https unless it is on this computer");
  while (!path.empty() && path.back() == '/') path.pop_back();
  address.path = path;
  return address;
}

// Defined here so that the header needs no Boost.
struct HttpClient::Tls {
  ssl::context context{ssl::context::tls_client};
};

HttpClient::HttpClient() : tls_(std::make_unique<Tls>()) {
  auto& context = tls_->context;
  context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  context.set_verify_mode(ssl::verify_peer);
  boost::system::error_code ignored;  // without system roots every handshake fails, which is the safe side
  context.set_default_verify_paths(ignored);
}

// Defaulted here, where Tls is complete; unique_ptr cannot delete an incomplete type.
HttpClient::~HttpClient() = default;

Expected<HttpResponse> HttpClient::send(const HttpAddress& address, const HttpRequest& request,
                                        std::chrono::milliseconds timeout, const std::atomic<bool>& cancelled,
                                        std::size_t max_body) const {
  http::request<http::string_body> message{http::string_to_verb(request.method), request.target, 11};
  message.set(http::field::host, address.host);
  message.set(http::field::user_agent, "nookling-relay");
  // set() replaces a field of the same name, so the request's headers win over the two defaults
  // above.
  for (const auto& [name, value] : request.headers) message.set(name, value);
  if (!request.body.empty() || message.method() == http::verb::post) message.body() = request.body;
  // Derives Content-Length from the body, so it has to come after the body is set.
  message.prepare_payload();

  Outcome out;
  SteadyTime deadline = std::chrono::steady_clock::now() + timeout;
  // Declared after `message` and `out`, so it is destroyed before them; on an early return the
  // unfinished coroutine, which refers to both, goes first.
  asio::io_context io(1);
  asio::co_spawn(io, run_exchange(address, message, tls_->context, deadline, max_body, out),
                 [](std::exception_ptr) {});
  while (!out.done) {
    io.run_for(kPollInterval);
    if (out.done) break;
    if (cancelled.load()) return fail(std::string(kHttpCancelled));
    // Name lookup has no time limit of its own; the whole exchange has this one.
    if (std::chrono::steady_clock::now() >= deadline) return fail(std::string(kHttpTimedOut));
    // A context that has run out of work returns from run_for at once until it is restarted.
    if (io.stopped()) io.restart();
  }
  // A cancel that arrives during the last slice wins even over a complete answer.
  if (cancelled.load()) return fail(std::string(kHttpCancelled));
  // The stream's own expiry also ends up as `failed`; the clock tells it from a lookup, connection
  // or TLS error.
  if (out.failed)
    return fail(std::string(std::chrono::steady_clock::now() >= deadline ? kHttpTimedOut : kHttpUnreachable));
  return std::move(out.response);
}

}  // namespace nookling::relay

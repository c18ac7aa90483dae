/*
 * Downloads one HTTPS resource on the calling thread, which blocks until the transfer ends, fails,
 * is cancelled or runs out of time. A private io_context runs a coroutine, a deadline timer and a
 * cancellation poll in turn; they share one Exchange, so either timer can abort the network step
 * the coroutine is waiting on. The coroutine opens a new connection per hop and follows redirects
 * that stay on the starting host and port. Body bytes reach the caller piece by piece, so those
 * delivered before a failure are not taken back.
 */
#include "src/update/https_get.h"

#include <functional>
#include <memory>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "src/url/whatwg_url.h"

namespace nookling::update {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;
using Stream = beast::ssl_stream<beast::tcp_stream>;

constexpr std::size_t kChunkBytes = 1 << 16;

struct Target {
  std::string host;  // as in the URL (an IPv6 literal without brackets)
  std::uint16_t port = 443;
  std::string host_header;
  std::string path_and_query;
};

Expected<Target> https_target(std::string_view address) {
  auto parsed = url::parse_url(address);
  if (!parsed || parsed.value().scheme != "https" || !parsed.value().host || parsed.value().host->empty()) {
    return fail("not an HTTPS address");
  }
  const url::Url& u = parsed.value();
  if (!u.username.empty() || !u.password.empty()) return fail("an address with a user name is refused");
  Target target;
  target.host = *u.host;
  if (target.host.starts_with('[')) target.host = target.host.substr(1, target.host.size() - 2);
  target.port = u.port.value_or(443);
  target.host_header = *u.host + (u.port ? ":" + std::to_string(*u.port) : "");
  target.path_and_query = u.path + (u.query ? "?" + *u.query : "");
  return target;
}

// Where a redirect leads: an absolute HTTPS address, or a path on the same origin.
Expected<Target> redirect_target(const Target& from, std::string_view location) {
  if (location.starts_with('/') && !location.starts_with("//")) {
    return https_target("https://" + from.host_header + std::string(location));
  }
  return https_target(location);
}

// Lives on the stack of https_get across all hops. The stream is held here rather than in get_once
// so that the timer handlers can close it; all handlers run inside the one io.run(), so no lock is
// needed.
struct Exchange {
  explicit Exchange(net::io_context& io) : resolver(io), timer(io), poll(io) {}
  tcp::resolver resolver;
  net::steady_timer timer;
  net::steady_timer poll;  // looks for a cancellation while a step waits on the network
  std::unique_ptr<Stream> stream;
  bool timed_out = false;
};

net::awaitable<Status> get_once(Exchange& x, net::ssl::context& tls, const Target& target, const HttpsGetOptions& options,
                                std::optional<std::string>& redirect) {
  error_code ec;
  auto token = net::redirect_error(net::use_awaitable, ec);
  auto executor = co_await net::this_coro::executor;
  auto endpoints = co_await x.resolver.async_resolve(target.host, std::to_string(target.port), token);
  if (ec) co_return fail("cannot resolve " + target.host);
  x.stream = std::make_unique<Stream>(executor, tls);
  Stream& stream = *x.stream;
  co_await beast::get_lowest_layer(stream).async_connect(endpoints, token);
  if (ec) co_return fail("cannot connect to " + target.host_header);
  error_code not_ip;
  net::ip::make_address(target.host, not_ip);
  // Server name indication is for names only, never for address literals.
  if (not_ip && !SSL_set_tlsext_host_name(stream.native_handle(), target.host.c_str())) {
    co_return fail("TLS setup failed");
  }
  stream.set_verify_mode(net::ssl::verify_peer);
  // Checking the chain alone would accept a valid certificate of any other site; this ties it to
  // the host of this hop and must be set before the handshake.
  stream.set_verify_callback(net::ssl::host_name_verification(target.host));
  co_await stream.async_handshake(net::ssl::stream_base::client, token);
  if (ec) co_return fail("TLS handshake failed (certificate or host name not verified)");

  http::request<http::empty_body> request(http::verb::get, target.path_and_query, 11);
  request.set(http::field::host, target.host_header);
  request.set(http::field::user_agent, "nookling-updater");
  request.set(http::field::connection, "close");
  co_await http::async_write(stream, request, token);
  if (ec) co_return fail("the request could not be sent");

  beast::flat_buffer buffer;
  http::response_parser<http::buffer_body> parser;
  parser.body_limit(options.max_bytes);
  const std::string too_large = "larger than " + std::to_string(options.max_bytes) + " bytes";
  co_await http::async_read_header(stream, buffer, parser, token);
  if (ec == http::error::body_limit) co_return fail(too_large);  // an announced length over the cap
  if (ec) co_return fail("no HTTP response");
  const unsigned status = parser.get().result_int();
  if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
    // A redirect is reported through the out parameter with a success status, its body left
    // unread; neither started nor chunk is called for it.
    redirect = std::string(parser.get()[http::field::location]);
    co_return Status{};
  }
  if (status != 200) co_return fail("HTTP status " + std::to_string(status));
  const auto announced = parser.content_length();
  const std::optional<std::uint64_t> length = announced ? std::optional<std::uint64_t>(*announced) : std::nullopt;
  if (length && *length > options.max_bytes) co_return fail(too_large);
  if (options.started) options.started(length && *length > 0 ? length : std::nullopt);

  std::vector<char> chunk(kChunkBytes);
  std::uint64_t received = 0;
  while (!parser.is_done()) {
    if (options.cancelled && options.cancelled()) co_return fail("cancelled");
    // The parser fills chunk and lowers body().size to the space left, so both are set anew before
    // each read: 60000 left of 65536 means 5536 bytes arrived.
    parser.get().body().data = chunk.data();
    parser.get().body().size = chunk.size();
    co_await http::async_read_some(stream, buffer, parser, token);
    // need_buffer only says that chunk is full; the next round offers the same memory again.
    if (ec == http::error::need_buffer) ec = {};
    if (ec == http::error::body_limit) co_return fail(too_large);
    if (ec) co_return fail("the transfer broke off");
    const std::size_t got = chunk.size() - parser.get().body().size;
    received += got;
    // Checked before the bytes are handed out, so the callback never gets more than max_bytes in
    // total, even when no length was announced.
    if (received > options.max_bytes) co_return fail(too_large);
    if (got > 0 && options.chunk) options.chunk(std::string_view(chunk.data(), got));
  }
  co_return Status{};
}

net::awaitable<Status> get_following(Exchange& x, net::ssl::context& tls, std::string_view address,
                                     const HttpsGetOptions& options) {
  auto target = https_target(address);
  if (!target) co_return Error{target.error()};
  const std::string origin = target.value().host_header;
  // The first request is hop 0, so a max_redirects of 3 allows four requests.
  for (int hop = 0; hop <= options.max_redirects; ++hop) {
    std::optional<std::string> redirect;
    Status got = co_await get_once(x, tls, target.value(), options, redirect);
    if (x.stream) beast::get_lowest_layer(*x.stream).close();
    if (!got || !redirect) co_return got;
    auto next = redirect_target(target.value(), *redirect);
    // Compared with the first address, port included: a redirect from example.org to
    // example.org:8443 is refused.
    if (!next || next.value().host_header != origin) co_return fail("redirect to another host refused");
    target = std::move(next);
  }
  co_return fail("too many redirects");
}

}  // namespace

Status https_get(std::string_view address, const HttpsGetOptions& options) {
  std::shared_ptr<net::ssl::context> tls = options.tls ? options.tls() : nullptr;
  if (!tls) return fail("no TLS trust");
  net::io_context io;
  Exchange exchange(io);
  // One limit for the whole call, name lookups and redirects included, not one per hop.
  exchange.timer.expires_after(options.limit);
  exchange.timer.async_wait([&exchange](error_code ec) {
    if (ec) return;
    exchange.timed_out = true;
    exchange.resolver.cancel();
    if (exchange.stream) beast::get_lowest_layer(*exchange.stream).close();
  });
  bool cancelled = false;
  std::function<void()> watch = [&] {
    exchange.poll.expires_after(std::chrono::milliseconds(200));
    exchange.poll.async_wait([&](error_code ec) {
      if (ec) return;
      if (options.cancelled && options.cancelled()) {
        cancelled = true;
        exchange.resolver.cancel();
        if (exchange.stream) beast::get_lowest_layer(*exchange.stream).close();
        return;
      }
      watch();
    });
  };
  watch();
  Status result = fail("not finished");
  net::co_spawn(io, get_following(exchange, *tls, address, options), [&](std::exception_ptr error, Status status) {
    // Both timers are cancelled because io.run() returns only when no work is left, and the poll
    // would otherwise keep rearming itself.
    exchange.timer.cancel();
    exchange.poll.cancel();
    result = error ? Status(fail("the transfer failed")) : std::move(status);
  });
  io.run();
  // An aborted step surfaces as an ordinary network error, so the flags below replace that text
  // with the real cause; a transfer that succeeded stands even if a flag was set.
  if (result) return result;
  if (cancelled) return fail("cancelled");
  if (exchange.timed_out) return fail("timed out");
  return result;
}

// Takes options by value because the chunk callback is replaced; one set by the caller is not
// called. On failure the partial body is discarded.
Expected<std::string> https_get_text(std::string_view address, HttpsGetOptions options) {
  std::string body;
  options.chunk = [&body](std::string_view chunk) { body.append(chunk); };
  if (auto got = https_get(address, options); !got) return Error{got.error()};
  return body;
}

}  // namespace nookling::update

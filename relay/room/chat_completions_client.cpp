#include "relay/room/chat_completions_client.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "relay/error_codes.h"
#include "relay/text_rules.h"

namespace nookling::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using asio::ip::tcp;
using nlohmann::json;
using SteadyTime = std::chrono::steady_clock::time_point;

namespace {

// Answers larger than this are not chat completions of the size we ask for.
constexpr std::size_t kMaxResponseBytes = 1024 * 1024;
constexpr auto kPollInterval = std::chrono::milliseconds(20);

struct Endpoint {
  bool tls = true;
  std::string host;
  std::string port;
  std::string target;
};

bool is_loopback(const std::string& host) {
  if (host == "localhost") return true;
  boost::system::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  return !ec && address.is_loopback();
}

Expected<Endpoint> parse_endpoint(const std::string& address) {
  Endpoint endpoint;
  std::string rest;
  if (address.rfind("https://", 0) == 0) {
    rest = address.substr(8);
  } else if (address.rfind("http://", 0) == 0) {
    endpoint.tls = false;
    rest = address.substr(7);
  } else {
    return fail("the assistant endpoint must start with https://");
  }
  auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "" : rest.substr(slash);
  if (authority.find_first_of("@?#") != std::string::npos || path.find_first_of("?#") != std::string::npos)
    return fail("the assistant endpoint may hold only a scheme, a host, a port and a path");
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return fail("the assistant endpoint's host is not well formed");
    endpoint.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return fail("the assistant endpoint's host is not well formed");
      endpoint.port = authority.substr(close + 2);
    }
  } else {
    auto colon = authority.find(':');
    endpoint.host = authority.substr(0, colon);
    if (colon != std::string::npos) endpoint.port = authority.substr(colon + 1);
  }
  if (endpoint.host.empty()) return fail("the assistant endpoint has no host");
  if (endpoint.port.empty()) endpoint.port = endpoint.tls ? "443" : "80";
  if (endpoint.port.find_first_not_of("0123456789") != std::string::npos || endpoint.port.size() > 5)
    return fail("the assistant endpoint's port is not a number");
  if (!endpoint.tls && !is_loopback(endpoint.host))
    return fail("the assistant endpoint must use https unless it is on this computer");
  while (!path.empty() && path.back() == '/') path.pop_back();
  endpoint.target = path + "/chat/completions";
  return endpoint;
}

struct HttpOutcome {
  bool done = false;
  int status = 0;
  std::string body;
  std::string failure;  // a code when the exchange itself failed
};

template <class Stream>
asio::awaitable<void> exchange(Stream& stream, const http::request<http::string_body>& request, HttpOutcome& out) {
  co_await http::async_write(stream, request, asio::use_awaitable);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(kMaxResponseBytes);
  co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
  out.status = static_cast<int>(parser.get().result_int());
  out.body = std::move(parser.get().body());
}

asio::awaitable<void> run_exchange(const Endpoint& endpoint, const http::request<http::string_body>& request,
                                   ssl::context& tls, SteadyTime deadline, HttpOutcome& out) {
  try {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto addresses = co_await resolver.async_resolve(endpoint.host, endpoint.port, asio::use_awaitable);
    if (endpoint.tls) {
      beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
      boost::system::error_code not_ip;
      (void)asio::ip::make_address(endpoint.host, not_ip);
      if (not_ip && !SSL_set_tlsext_host_name(stream.native_handle(), endpoint.host.c_str()))
        throw boost::system::system_error(asio::error::invalid_argument);
      stream.set_verify_mode(ssl::verify_peer);
      stream.set_verify_callback(ssl::host_name_verification(endpoint.host));
      beast::get_lowest_layer(stream).expires_at(deadline);
      co_await beast::get_lowest_layer(stream).async_connect(addresses, asio::use_awaitable);
      co_await stream.async_handshake(ssl::stream_base::client, asio::use_awaitable);
      co_await exchange(stream, request, out);
    } else {
      beast::tcp_stream stream(executor);
      stream.expires_at(deadline);
      co_await stream.async_connect(addresses, asio::use_awaitable);
      co_await exchange(stream, request, out);
    }
  } catch (const std::exception&) {
    out.failure = std::string(codes::kAiUnavailable);
  }
  out.done = true;
}

// The provider's reply, read tolerantly: only choices[0].message.content counts.
Expected<std::string> read_answer(const HttpOutcome& out) {
  if (out.status == 401 || out.status == 403) return fail(std::string(codes::kAiAuth));
  if (out.status == 402) return fail(std::string(codes::kAiBalance));
  if (out.status == 429) return fail(std::string(codes::kAiRateLimit));
  if (out.status < 200 || out.status > 299) return fail(std::string(codes::kAiUnavailable));
  json reply = json::parse(out.body, nullptr, false);
  if (!reply.is_object() || !reply.contains("choices") || !reply["choices"].is_array() || reply["choices"].empty())
    return fail(std::string(codes::kAiResponseInvalid));
  const json& choice = reply["choices"][0];
  if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object())
    return fail(std::string(codes::kAiResponseInvalid));
  const json& message = choice["message"];
  if (!message.contains("content") || !message["content"].is_string() ||
      !utf16_length(message["content"].get_ref<const std::string&>()))
    return fail(std::string(codes::kAiResponseInvalid));
  return message["content"].get<std::string>();
}

class ChatCompletionsClient final : public AssistantProvider {
 public:
  ChatCompletionsClient(ChatCompletionsOptions options, Endpoint endpoint)
      : options_(std::move(options)), endpoint_(std::move(endpoint)), tls_(ssl::context::tls_client) {
    tls_.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    tls_.set_verify_mode(ssl::verify_peer);
    boost::system::error_code ignored;  // without system roots every handshake fails, which is the safe side
    tls_.set_default_verify_paths(ignored);
  }

  Expected<std::string> complete(const CompletionRequest& request, const std::atomic<bool>& cancelled) override {
    json messages = json::array();
    for (const auto& m : request.messages) messages.push_back({{"role", m.role}, {"content", m.content}});
    json body = {{"model", options_.model},
                 {"messages", messages},
                 {"stream", false},
                 {"max_tokens", request.max_tokens},
                 {"temperature", 0.7}};
    if (request.json_answer) body["response_format"] = {{"type", "json_object"}};

    http::request<http::string_body> post{http::verb::post, endpoint_.target, 11};
    post.set(http::field::host, endpoint_.host);
    post.set(http::field::user_agent, "nookling-relay");
    post.set(http::field::content_type, "application/json");
    post.set(http::field::accept, "application/json");
    post.set(http::field::authorization, "Bearer " + options_.api_key);
    post.body() = body.dump(-1, ' ', false, json::error_handler_t::replace);
    post.prepare_payload();

    HttpOutcome out;
    SteadyTime deadline = std::chrono::steady_clock::now() + options_.timeout;
    {
      asio::io_context io(1);
      asio::co_spawn(io, run_exchange(endpoint_, post, tls_, deadline, out), [](std::exception_ptr) {});
      while (!out.done) {
        io.run_for(kPollInterval);
        if (out.done) break;
        if (cancelled.load()) return fail(std::string(codes::kAiCancelled));
        // Name lookup has no time limit of its own; the whole exchange has this one.
        if (std::chrono::steady_clock::now() >= deadline) return fail(std::string(codes::kAiUnavailable));
        if (io.stopped()) io.restart();
      }
    }
    if (cancelled.load()) return fail(std::string(codes::kAiCancelled));
    if (!out.failure.empty()) return fail(out.failure);
    return read_answer(out);
  }

 private:
  ChatCompletionsOptions options_;
  Endpoint endpoint_;
  ssl::context tls_;
};

}  // namespace

Expected<std::unique_ptr<AssistantProvider>> make_chat_completions_client(ChatCompletionsOptions options) {
  auto endpoint = parse_endpoint(options.endpoint);
  if (!endpoint) return fail(endpoint.error());
  if (options.model.empty()) return fail("the assistant model name is empty");
  if (options.api_key.empty()) return fail("the assistant API key is empty");
  if (options.api_key.find_first_of("\r\n") != std::string::npos)
    return fail("the assistant API key file holds more than one line");
  return std::unique_ptr<AssistantProvider>(new ChatCompletionsClient(std::move(options), std::move(endpoint).value()));
}

Expected<std::string> read_api_key(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("cannot read the assistant key file " + path);
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return fail("cannot read the assistant key file " + path);
  std::string key = trim_white_space(content.str());
  if (key.empty()) return fail("the assistant key file " + path + " is empty");
  return key;
}

}  // namespace nookling::relay

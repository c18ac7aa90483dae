#include "src/transport/socket_login.h"

#include "config/app_context.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "src/access/access_errors.h"
#include "src/access/device_key.h"
#include "src/access/device_credential.h"
#include "base/architecture.h"
#include "base/json_text.h"
#include "base/utf8.h"
#include "src/transport/send_queue.h"
#include "src/transport/socket_address.h"
#include "src/transport/socket_connection.h"
#include "src/transport/socket_pump.h"
#include "src/transport/socket_texts.h"
#include "src/transport/socket_tls.h"


namespace nookling {
namespace {

namespace net = boost::asio;
using error_code = boost::system::error_code;

Error error_of(std::string_view text) { return fail(std::string(text)); }

struct FirstMessage {
  std::optional<std::string> text;  // nullopt: the message yields no text
  bool network_error = false;       // nothing arrived in time, or the connection ended
};

// Waits for the service's first message, whatever its kind, and turns it into text.
net::awaitable<FirstMessage> read_first_message(WebSocketConnection& connection,
                                                std::chrono::steady_clock::duration limit) {
  auto signal = std::make_shared<net::steady_timer>(connection.executor(), limit);
  auto control = std::make_shared<std::optional<Inbound>>();
  connection.set_control_handler([signal, control](InboundKind kind, std::string_view payload) {
    if (*control) return;
    *control = Inbound{kind, std::string(payload)};
    signal->cancel();
  });
  connection.await_message([signal] { signal->cancel(); });
  error_code ec;
  co_await signal->async_wait(net::redirect_error(net::use_awaitable, ec));
  // The socket task installs its own wants; a read still under way carries on for it.
  connection.set_control_handler(nullptr);
  connection.await_message(nullptr);

  std::optional<Inbound> first = std::move(*control);
  if (!first && connection.has_message()) first = connection.take_message();
  if (!first || first->kind == InboundKind::End) co_return FirstMessage{std::nullopt, true};
  if (first->kind != InboundKind::Text && !is_utf8(first->data)) co_return FirstMessage{};
  co_return FirstMessage{std::move(first->data), false};
}

struct LoginAttempt {
  shell::Shell& shell;
  std::shared_ptr<RelayLink> link;
  RelayConnectOptions options;
  std::uint64_t generation;
  RelayLogin login;
  ConnectionExecutor executor;
};

net::awaitable<Expected<nlohmann::json>> log_in(LoginAttempt attempt) {
  RelayLink& link = *attempt.link;

  auto store = attempt.options.open_store();
  if (!store) co_return error_of(access::kKeychainError);
  // Only the key and the token are kept, in memory that is wiped when the login ends.
  auto credential = access::load_device_credential(*store, attempt.login.server, attempt.login.profile);
  store.reset();
  if (!credential) co_return Error{credential.error()};

  auto address = parse_websocket_address(websocket_address_text(attempt.login.server));
  if (!address) co_return error_of(kConnectFailed);
  ConnectOutcome connected =
      co_await connect_websocket(address.value(), attempt.options.tls, attempt.executor, attempt.options.connect_limit);
  if (connected.timed_out) co_return error_of(kConnectTimedOut);
  if (!connected.connection) co_return error_of(kConnectFailed);
  std::shared_ptr<WebSocketConnection> connection = std::move(connected.connection);
  // From here on every failure drops the websocket without a close frame.
  struct DropUnlessKept {
    std::shared_ptr<WebSocketConnection>& connection;
    bool kept = false;
    ~DropUnlessKept() {
      if (!kept && connection) connection->abort();
    }
  } drop{connection};

  if (link.generation.load() != attempt.generation) co_return error_of(kConnectionReplaced);

  FirstMessage first = co_await read_first_message(*connection, attempt.options.first_message_limit);
  if (first.network_error) co_return error_of(kNetworkError);
  if (!first.text) co_return error_of(access::kProofInvalid);
  auto challenge = parse_json_text(*first.text);
  if (challenge.is_discarded()) co_return error_of(access::kProofInvalid);
  if (!challenge.is_object() || challenge.value("type", nlohmann::json()) != "auth.challenge")
    co_return error_of(access::kUpdateRequired);
  auto nonce = challenge.find("nonce");
  if (nonce == challenge.end() || !nonce->is_string()) co_return error_of(access::kProofInvalid);
  auto signature = credential.value().sign_challenge(nonce->get_ref<const std::string&>());
  if (!signature) co_return Error{signature.error()};

  auto login = std::make_shared<const std::string>(
      auth_message_text(attempt.login.hidden, credential.value().token(), signature.value()));
  auto written = std::make_shared<net::steady_timer>(attempt.executor, net::steady_timer::time_point::max());
  auto login_ok = std::make_shared<bool>(false);
  connection->write_text(login, [written, login_ok](bool ok) {
    *login_ok = ok;
    written->cancel();
  });
  error_code ignored;
  co_await written->async_wait(net::redirect_error(net::use_awaitable, ignored));
  if (!*login_ok) co_return error_of(kLoginSendFailed);
  if (attempt.options.after_login_written) attempt.options.after_login_written();

  // Store the sender only while this attempt is still the current connection, checked under
  // the sender lock: a socket_close or newer socket_open during the login would otherwise
  // leave a superseded connection in the slot, where requests vanish unanswered.
  SendQueue queue = make_send_queue();
  std::shared_ptr<SendQueueSender> replaced;
  const bool stored_sender = link.sender.with([&](std::shared_ptr<SendQueueSender>& slot) {
    if (link.generation.load() != attempt.generation) return false;
    replaced = std::exchange(slot, queue.sender);
    return true;
  });
  replaced.reset();
  queue.sender.reset();
  if (!stored_sender) co_return error_of(kConnectionReplaced);

  drop.kept = true;
  start_socket_pump(SocketTask{std::move(connection), std::move(queue.receiver), attempt.generation,
                               attempt.link, &attempt.shell, std::move(attempt.options.on_task_end)});
  co_return nlohmann::json(nullptr);
}

}  // namespace

std::string login_platform() {
#if defined(__linux__)
  std::string system = "linux";
#elif defined(__APPLE__)
  std::string system = "macos";
#elif defined(_WIN32)
  std::string system = "windows";
#else
  std::string system = "unknown";
#endif
  return system + "-" + std::string(processor_architecture());
}

std::string auth_message_text(bool hidden, const nlohmann::json& token, const std::string& signature) {
  // nlohmann::json keeps object members in a std::map: ascending byte order of the keys.
  const nlohmann::json message = {
      {"op", "auth"},
      {"platform", login_platform()},
      {"protocol", kRelayProtocol},
      {"receive", !hidden},
      {"rid", "auth"},
      {"signature", signature},
      {"token", token},
      {"version", config::package_identity().version},
  };
  return json_text(message);
}

void open_relay_connection(shell::Shell& shell, AsyncRuntime& async, std::shared_ptr<RelayLink> link,
                           RelayLogin login, RelayConnectOptions options,
                           std::function<void(Expected<nlohmann::json>)> reply) {
  // These steps take no time, so they run at once, in the order the calls came in: a
  // socket_close made right after this call is then sure to supersede this attempt.
  const std::uint64_t generation = link->generation.fetch_add(1) + 1;
  link->sender.exchange(nullptr).reset();  // retires the previous connection's queue

  ConnectionExecutor executor = net::make_strand(async.context());
  LoginAttempt attempt{shell, std::move(link), std::move(options), generation, std::move(login), executor};
  net::co_spawn(
      executor,
      [attempt = std::move(attempt), reply]() mutable -> net::awaitable<void> {
        Expected<nlohmann::json> result = fail(std::string(kNetworkError));
        try {
          result = co_await log_in(std::move(attempt));
        } catch (const std::exception&) {
          // Nothing in the login throws by design; an exception is treated as a lost connection.
        }
        reply(std::move(result));
      },
      net::detached);
}

}  // namespace nookling

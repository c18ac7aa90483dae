#pragma once
// The relay login behind socket_open: connect, answer the service's challenge with the signed
// login message, then hand the connection to a new socket task.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/ssl/context.hpp>
#include <nlohmann/json.hpp>

#include "src/access/credential_store.h"
#include "base/expected.h"
#include "src/transport/async_runtime.h"
#include "src/transport/relay_link.h"
#include "src/transport/socket_connection.h"
#include "src/transport/socket_tls.h"
#include "src/shell/shell.h"

namespace nookling {

// The relay protocol this client speaks.
inline constexpr unsigned kRelayProtocol = 7;

struct RelayConnectOptions {
  // Opens the credential store; called on the worker thread of the login.
  std::function<std::unique_ptr<access::CredentialStore>()> open_store = access::make_secret_service_store;
  // Trust for "wss", asked for only when the relay address is a "wss" one.
  TlsContextSource tls = builtin_tls_context;
  std::chrono::steady_clock::duration connect_limit = std::chrono::seconds(10);
  std::chrono::steady_clock::duration first_message_limit = std::chrono::seconds(5);
  // Observers, for tests: right after the login message has been written; when the socket task
  // of this connection has ended.
  std::function<void()> after_login_written;
  std::function<void()> on_task_end;
};

// What one login needs of the profile's state, read when socket_open is called.
struct RelayLogin {
  std::string server;   // the relay service address of the settings
  bool hidden = false;  // the pet is hidden: the login asks the service to send nothing
  std::string profile;  // whose device credential signs the login
};

// The work of socket_open: supersedes the link's current connection, then logs in on the
// asynchronous runtime. `reply` is called exactly once, from whichever thread ends the attempt:
// null once the login message is written and the socket task runs, else the error.
void open_relay_connection(shell::Shell& shell, AsyncRuntime& async, std::shared_ptr<RelayLink> link,
                           RelayLogin login, RelayConnectOptions options,
                           std::function<void(Expected<nlohmann::json>)> reply);

// This machine's system and architecture, as the login names them ("linux-x86_64").
std::string login_platform();

// The login message: compact JSON, members in ascending key order.
std::string auth_message_text(bool hidden, const nlohmann::json& token, const std::string& signature);

}  // namespace nookling

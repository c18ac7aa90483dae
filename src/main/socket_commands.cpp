// The relay connection commands of the session window: socket_open (on the asynchronous
// runtime), socket_send and socket_close (on the main thread; they never wait).
#include "base/json_text.h"
#include "src/main/commands.h"
#include "src/transport/send_queue.h"
#include "src/transport/socket_login.h"
#include "src/transport/socket_texts.h"

namespace nookling {
namespace {

// Largest compact text socket_send queues.
constexpr std::size_t kMaxOutgoingText = 262'144;

}  // namespace

void socket_open(const std::string& caller, App& app, std::shared_ptr<Runtime> runtime,
                 std::function<void(Reply)> reply) {
  socket_open(caller, app.shell, app.async, std::move(runtime), RelayConnectOptions{}, std::move(reply));
}

void socket_open(const std::string& caller, shell::Shell& shell, AsyncRuntime& async, std::shared_ptr<Runtime> runtime,
                 RelayConnectOptions options, std::function<void(Reply)> reply) {
  if (caller != kManagerWindow) return reply(fail(kManagerOnly));
  if (!runtime) return reply(fail(std::string(kDisconnected)));
  const Settings settings = runtime->settings.get();
  RelayLogin login{settings.server, settings.hidden, runtime->profile};
  // The link lives as long as the Runtime that holds it.
  std::shared_ptr<RelayLink> link(runtime, &runtime->link);
  open_relay_connection(shell, async, std::move(link), std::move(login), std::move(options), std::move(reply));
}

Reply socket_send(const std::string& caller, Runtime& runtime, const Json& message) {
  if (caller != kManagerWindow) return fail(kManagerOnly);
  // Compact, members in ascending key order at every level (a std::map), non-ASCII as UTF-8.
  std::string text = json_text(message);
  if (text.size() > kMaxOutgoingText) return fail(std::string(kMessageTooLong));
  return runtime.link.sender.with([&](std::shared_ptr<SendQueueSender>& sender) -> Reply {
    if (!sender) return fail(std::string(kDisconnected));
    if (!sender->try_send(std::move(text))) return fail(std::string(kQueueFullOrClosed));
    return Json(nullptr);
  });
}

Reply socket_close(const std::string& caller, Runtime& runtime) {
  if (caller != kManagerWindow) return fail(kManagerOnly);
  runtime.link.generation.fetch_add(1);
  // The closed queue makes the socket task write what is left, close and end without notice.
  runtime.link.sender.exchange(nullptr).reset();
  return Json(nullptr);
}

}  // namespace nookling

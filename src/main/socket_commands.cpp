// The relay connection commands of the session window: socket_open (on the asynchronous
// runtime), socket_send and socket_close (on the main thread; they never wait).
#include "src/main/commands.h"
#include "src/main/send_queue.h"
#include "src/main/socket_login.h"
#include "src/main/socket_texts.h"

namespace nookling {
namespace {

// Largest compact text socket_send queues.
constexpr std::size_t kMaxOutgoingText = 262'144;

constexpr std::string_view kSessionWindow = "manager";

}  // namespace

void socket_open(const std::string& caller, App& app, std::shared_ptr<Runtime> runtime,
                 std::function<void(Reply)> reply) {
  open_relay_connection(caller, app.shell, app.async, std::move(runtime), RelayConnectOptions{}, std::move(reply));
}

Reply socket_send(const std::string& caller, Runtime& runtime, const Json& message) {
  if (caller != kSessionWindow) return fail(kManagerOnly);
  // Compact, members in ascending key order at every level (a std::map), non-ASCII as UTF-8.
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > kMaxOutgoingText) return fail(std::string(kMessageTooLong));
  return runtime.sender.with([&](std::shared_ptr<SendQueueSender>& sender) -> Reply {
    if (!sender) return fail(std::string(kDisconnected));
    if (!sender->try_send(std::move(text))) return fail(std::string(kQueueFullOrClosed));
    return Json(nullptr);
  });
}

Reply socket_close(const std::string& caller, Runtime& runtime) {
  if (caller != kSessionWindow) return fail(kManagerOnly);
  runtime.generation.fetch_add(1);
  // The closed queue makes the socket task write what is left, close and end without notice.
  runtime.sender.exchange(nullptr).reset();
  return Json(nullptr);
}

}  // namespace nookling

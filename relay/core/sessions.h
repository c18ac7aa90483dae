#pragma once
// Who is connected right now: one live session per device, with its receiving switch.
// All calls happen on the server's one event-loop thread.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace nookling::relay {

// The kinds of push that tell the whole of something (the standing, the mailbox): a newer one
// makes a queued, not yet written one pointless, so they are built only when the client's socket
// can take them.
inline constexpr std::string_view kWholeStateKinds[] = {"state", "letters.sync"};

// The sending end of one logged-in connection.
class Outlet {
 public:
  virtual ~Outlet() = default;
  // Queues one text frame; when `replaces` names a kind, a queued frame of that kind that is not
  // being written yet is dropped in favour of this one. An empty text of such a kind stands for
  // its whole message, built when the socket can take it.
  virtual void deliver(std::string text, std::string_view replaces) = 0;
  // The device's `kind` (of kWholeStateKinds) is out of date: one is built when the socket can
  // take it, however many changes come first. `cause`, when set, is charged the building's time.
  virtual void refresh(std::string_view kind, const std::string& cause) = 0;
  virtual void dismiss() = 0;                  // another login of the same device took over
};

class SessionRegistry {
 public:
  // Makes `outlet` the device's session; returns the session it replaces, if any.
  std::shared_ptr<Outlet> attach(const std::string& device, const std::shared_ptr<Outlet>& outlet, bool receive);
  // Ends the device's session if `outlet` is still the current one; true when it was.
  bool detach(const std::string& device, const Outlet* outlet);

  bool online(const std::string& device) const;
  bool receiving(const std::string& device) const;
  void set_receiving(const std::string& device, bool receive);
  // Sends one message to the device's session; false when it has none.
  bool push(const std::string& device, const nlohmann::json& message) const;
  // Marks the device's `kind` (of kWholeStateKinds) out of date; false when it has no session.
  bool refresh(const std::string& device, std::string_view kind, const std::string& cause) const;
  std::size_t size() const { return sessions_.size(); }

 private:
  struct Session {
    std::weak_ptr<Outlet> outlet;
    bool receive = true;
  };
  std::unordered_map<std::string, Session> sessions_;
};

}  // namespace nookling::relay

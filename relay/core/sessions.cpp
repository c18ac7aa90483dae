/*
 * Maps each device to a weak reference to its connection's sending end, so being listed here does
 * not keep a connection alive. Whoever sends must first lock that reference, and a dead one is
 * answered with false, the same as an unknown device. An entry can outlast its outlet until detach
 * or the next attach, so receiving() and size() may still count a device that online() reports as
 * absent.
 */
#include "relay/core/sessions.h"

#include "relay/core/requests.h"

namespace nookling::relay {

std::shared_ptr<Outlet> SessionRegistry::attach(const std::string& device, const std::shared_ptr<Outlet>& outlet,
                                                bool receive) {
  std::shared_ptr<Outlet> previous;
  // Has to be locked before the entry is overwritten, or the old outlet could no longer be handed
  // back. The result is null for a first login and for an outlet that has already gone.
  if (auto it = sessions_.find(device); it != sessions_.end()) previous = it->second.outlet.lock();
  sessions_[device] = Session{outlet, receive};
  return previous;
}

bool SessionRegistry::detach(const std::string& device, const Outlet* outlet) {
  auto it = sessions_.find(device);
  if (it == sessions_.end()) return false;
  auto current = it->second.outlet.lock();
  // Guards against a late goodbye: if A was replaced by B, A's detach finds B here and leaves it
  // in place. An entry whose outlet has expired is erased whoever asks.
  if (current && current.get() != outlet) return false;
  sessions_.erase(it);
  return true;
}

bool SessionRegistry::online(const std::string& device) const {
  auto it = sessions_.find(device);
  return it != sessions_.end() && !it->second.outlet.expired();
}

bool SessionRegistry::receiving(const std::string& device) const {
  auto it = sessions_.find(device);
  return it != sessions_.end() && it->second.receive;
}

void SessionRegistry::set_receiving(const std::string& device, bool receive) {
  if (auto it = sessions_.find(device); it != sessions_.end()) it->second.receive = receive;
}

bool SessionRegistry::push(const std::string& device, const nlohmann::json& message) const {
  auto it = sessions_.find(device);
  if (it == sessions_.end()) return false;
  auto outlet = it->second.outlet.lock();
  if (!outlet) return false;
  // Stays empty for ordinary messages, which then replace nothing. When it is set, it views the
  // constant in kWholeStateKinds and not the message's own string.
  std::string_view replaces;
  if (auto type = message.find("type"); type != message.end() && type->is_string())
    for (auto kind : kWholeStateKinds)
      if (type->get_ref<const std::string&>() == kind) replaces = kind;
  outlet->deliver(frame_text(message), replaces);
  return true;
}

bool SessionRegistry::refresh(const std::string& device, std::string_view kind, const std::string& cause) const {
  auto it = sessions_.find(device);
  if (it == sessions_.end()) return false;
  auto outlet = it->second.outlet.lock();
  if (!outlet) return false;
  outlet->refresh(kind, cause);
  return true;
}

}  // namespace nookling::relay

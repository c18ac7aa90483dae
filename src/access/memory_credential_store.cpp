/*
 * Keeps secrets in a map behind one mutex, which each method holds for its whole body. While a
 * failure text is set, read, write and remove return it before they touch the map, so the stored
 * secrets survive a simulated failure.
 */
#include "src/access/memory_credential_store.h"

namespace nookling::access {

Expected<std::optional<std::string>> MemoryCredentialStore::read(const CredentialEntry& entry) {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(*failure_);
  auto it = secrets_.find(entry.target());
  // A missing entry is a success holding an empty optional, distinct from a failure.
  if (it == secrets_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Status MemoryCredentialStore::write(const CredentialEntry& entry, std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(*failure_);
  secrets_[entry.target()] = std::string(secret);
  return {};
}

Status MemoryCredentialStore::remove(const CredentialEntry& entry) {
  std::lock_guard lock(mutex_);
  if (failure_) return fail(*failure_);
  // Erasing an absent target changes nothing, so removing twice also succeeds.
  secrets_.erase(entry.target());
  return {};
}

void MemoryCredentialStore::set_failure(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

std::map<std::string, std::string> MemoryCredentialStore::secrets() const {
  std::lock_guard lock(mutex_);
  return secrets_;
}

}  // namespace nookling::access

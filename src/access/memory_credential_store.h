#pragma once
// A credential store kept in memory, keyed by target name: for tests and for tools that run
// without a session bus. It can be told to fail like a broken platform store.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "src/access/credential_store.h"

namespace nookling::access {

class MemoryCredentialStore : public CredentialStore {
 public:
  Expected<std::optional<std::string>> read(const CredentialEntry& entry) override;
  Status write(const CredentialEntry& entry, std::string_view secret) override;
  Status remove(const CredentialEntry& entry) override;

  // Set: every operation fails with this text.
  void set_failure(std::optional<std::string> text);
  // The stored secrets by target name.
  std::map<std::string, std::string> secrets() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> secrets_;
  std::optional<std::string> failure_;
};

}  // namespace nookling::access

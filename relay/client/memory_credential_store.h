#pragma once
// A credential store kept in memory, for provisioning devices that live only as long as a test
// or a benchmark run. The switches let tests make the store fail.
#include <map>
#include <string>

#include "src/access/credential_store.h"

namespace nookling::relay {

class MemoryCredentialStore : public access::CredentialStore {
 public:
  Expected<std::optional<std::string>> read(const access::CredentialEntry& entry) override {
    if (broken) return fail("store unavailable");
    auto it = secrets.find(entry.target());
    if (it == secrets.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  Status write(const access::CredentialEntry& entry, std::string_view secret) override {
    if (broken || refuse_writes) return fail("store unavailable");
    secrets[entry.target()] = std::string(secret);
    return {};
  }
  Status remove(const access::CredentialEntry& entry) override {
    secrets.erase(entry.target());
    return {};
  }

  std::map<std::string, std::string> secrets;  // by target name
  bool broken = false;
  bool refuse_writes = false;
};

}  // namespace nookling::relay

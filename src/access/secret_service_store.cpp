// The credential store of the user's Secret Service (libsecret): one item per entry in the
// default collection, found by the attributes "service" and "user" alone (whatever schema
// name the item carries, so one stored with `secret-tool store` is found too), labelled with
// the entry's target name, holding the secret bytes as text. Calls are synchronous: they run
// on the worker thread of the login, never on the main loop, and every one can be cancelled.
#include <libsecret/secret.h>

#include <memory>

#include "src/access/credential_store.h"

namespace nookling::access {
namespace {

const SecretSchema* device_credential_schema() {
  static const SecretSchema schema = {
      "com.nookling.DeviceCredential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct SecretValueDeleter {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, SecretValueDeleter>;

// Shared by every call: cancelled once, when the program quits.
GCancellable* quit_cancellable() {
  static GCancellable* const cancellable = g_cancellable_new();
  return cancellable;
}

Error store_error(const ErrorPtr& error, const char* what) {
  std::string text = std::string("Secret Service: ") + what;
  if (error && error->message) text += std::string(": ") + error->message;
  return fail(std::move(text));
}

class SecretServiceStore : public CredentialStore {
 public:
  Expected<std::optional<std::string>> read(const CredentialEntry& entry) override {
    GError* raw_error = nullptr;
    ValuePtr value(secret_password_lookup_binary_sync(device_credential_schema(), quit_cancellable(), &raw_error,
                                                      "service", entry.service.c_str(),
                                                      "user", entry.user.c_str(), nullptr));
    ErrorPtr error(raw_error);
    if (error) return store_error(error, "read failed");
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::optional<std::string>(std::string(bytes, length));
  }

  Status write(const CredentialEntry& entry, std::string_view secret) override {
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    const std::string label = entry.target();
    GError* raw_error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        device_credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), quit_cancellable(),
        &raw_error, "service", entry.service.c_str(), "user", entry.user.c_str(), nullptr);
    ErrorPtr error(raw_error);
    if (error || !stored) return store_error(error, "write failed");
    return {};
  }

  Status remove(const CredentialEntry& entry) override {
    GError* raw_error = nullptr;
    secret_password_clear_sync(device_credential_schema(), quit_cancellable(), &raw_error,
                               "service", entry.service.c_str(), "user", entry.user.c_str(), nullptr);
    ErrorPtr error(raw_error);
    if (error) return store_error(error, "remove failed");
    return {};
  }
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() {
  return std::make_unique<SecretServiceStore>();
}

void cancel_secret_service_calls() { g_cancellable_cancel(quit_cancellable()); }

}  // namespace nookling::access

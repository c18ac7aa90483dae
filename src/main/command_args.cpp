/*
 * Reads typed arguments out of one command call and keeps the first error met. The getters find
 * their key through `member`, which records why a required one cannot be had, and the typed ones
 * check the JSON type before converting. After a failure the later getters return empty without
 * looking, so a caller can read several arguments in a row and then check for the error once.
 */
#include "src/main/command_args.h"

#include "base/json_text.h"

namespace nookling {
namespace {

std::string quoted(const shell::Json& value) { return json_text(value); }

// What was found, in the words of the argument error.
std::string describe(const shell::Json& value) {
  using Type = shell::Json::value_t;
  switch (value.type()) {
    case Type::null: return "null";
    case Type::boolean: return "boolean `" + quoted(value) + "`";
    case Type::number_integer:
    case Type::number_unsigned: return "integer `" + quoted(value) + "`";
    case Type::number_float: return "floating point `" + quoted(value) + "`";
    // No backticks here: the JSON text of a string already brings its own double quotes.
    case Type::string: return "string " + quoted(value);
    case Type::array: return "sequence";
    case Type::object: return "map";
    case Type::binary: return "byte array";
    case Type::discarded: break;
  }
  return "value";
}

// "invalid type: string \"true\", expected a boolean": how a JSON value of the wrong type is
// described in an argument error.
std::string type_mismatch(const shell::Json& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

}  // namespace

void CommandArgs::fail_argument(std::string_view key, std::string_view reason) {
  if (failed()) return;
  error_ = "invalid args `" + std::string(key) + "` for command `" + call_.name + "`: " + std::string(reason);
}

std::shared_ptr<Runtime> CommandArgs::state(const App& app) {
  if (failed()) return nullptr;
  if (!app.runtime) error_ = "state not managed for field `s` on command `" + call_.name + "`";
  return app.runtime;
}

// The result points into call_.args and is good only while that value lives unchanged. Null means
// either a recorded error or, when `required` is false, just an absent key.
const shell::Json* CommandArgs::member(std::string_view key, bool required) {
  if (failed()) return nullptr;
  if (call_.bytes_payload) {
    fail_argument(key, "command " + call_.name + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
    return nullptr;
  }
  if (call_.args.is_object()) {
    auto found = call_.args.find(key);
    // A key present with a JSON null counts as found, so `typed` reports it as a wrong type, not
    // as missing.
    if (found != call_.args.end()) return &*found;
  }
  if (required) fail_argument(key, "command " + call_.name + " missing required key " + std::string(key));
  return nullptr;
}

template <class T>
std::optional<T> CommandArgs::typed(std::string_view key, bool (shell::Json::*is_type)() const noexcept,
                                    std::string_view expected) {
  const auto* found = member(key, true);
  if (!found) return std::nullopt;
  if (!(found->*is_type)()) {
    fail_argument(key, type_mismatch(*found, expected));
    return std::nullopt;
  }
  // The type check above is what keeps this conversion from throwing.
  return found->get<T>();
}

std::optional<bool> CommandArgs::boolean(std::string_view key) {
  return typed<bool>(key, &shell::Json::is_boolean, "a boolean");
}

std::optional<double> CommandArgs::number(std::string_view key) {
  // is_number also accepts integers, so 3 is read as 3.0.
  return typed<double>(key, &shell::Json::is_number, "f64");
}

std::optional<std::string> CommandArgs::text(std::string_view key) {
  return typed<std::string>(key, &shell::Json::is_string, "a string");
}

// Two layers: the outer optional is empty on an error, the inner one when the key is absent or
// null.
std::optional<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) {
  if (failed()) return std::nullopt;
  const auto* found = member(key, false);
  // `member` returns null both for a missing key and for a bytes payload; only failed() tells them
  // apart.
  if (failed()) return std::nullopt;
  if (!found || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) {
    fail_argument(key, type_mismatch(*found, "a string"));
    return std::nullopt;
  }
  return std::optional<std::string>{found->get<std::string>()};
}

std::optional<shell::Json> CommandArgs::value(std::string_view key) {
  const auto* found = member(key, true);
  if (!found) return std::nullopt;
  // Returns a copy of any JSON type, null included; only a missing key or a bytes payload fails.
  return *found;
}

}  // namespace nookling

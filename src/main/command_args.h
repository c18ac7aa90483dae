#pragma once
// Taking a command's arguments out of a page's call, one by one and in the command's order.
// The first argument that cannot be taken decides the call's error; every later take then
// yields nothing, so a handler takes them all and checks failed() once.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/main/app.h"
#include "src/shell/shell.h"

namespace nookling {

class CommandArgs {
 public:
  explicit CommandArgs(const shell::CommandCall& call) : call_(call) {}

  // The registered Runtime (the argument `s`); fails while setup has not registered it.
  std::shared_ptr<Runtime> state(const App& app);

  // Arguments from the page's JSON object, by key.
  std::optional<bool> boolean(std::string_view key);
  std::optional<double> number(std::string_view key);
  std::optional<std::string> text(std::string_view key);
  // Missing or null: an empty optional inside; anything else must be a string.
  std::optional<std::optional<std::string>> optional_text(std::string_view key);
  // Any JSON value, null included, taken whole.
  std::optional<shell::Json> value(std::string_view key);

  bool failed() const { return error_.has_value(); }
  const std::string& error() const { return *error_; }

 private:
  // The member under `key`, or nullptr after recording why there is none.
  const shell::Json* member(std::string_view key, bool required);
  void fail_argument(std::string_view key, std::string_view reason);
  // A required member that `is_type` accepts, described as `expected` when it does not.
  template <class T>
  std::optional<T> typed(std::string_view key, bool (shell::Json::*is_type)() const noexcept,
                         std::string_view expected);

  const shell::CommandCall& call_;
  std::optional<std::string> error_;
};

}  // namespace nookling

// The pages' calls as every backend routes them: the call's form, the permission table, the
// shell commands' arguments and what they ask of the windows, the program's own commands.
#include "src/shell/page_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/shell/event_names.h"

namespace nookling::shell {
namespace {

// Records what the router asks of the windows.
class RecordingHost : public PageHost {
 public:
  void listen(std::string_view label, const std::string& event) override { log("listen", label, event); }
  void unlisten(std::string_view label, const std::string& event) override { log("unlisten", label, event); }
  void deliver_to(std::string_view label, const std::string& event, const std::string& payload) override {
    log("deliver", label, event + " " + payload);
  }
  // "*" takes the place of the label, so a broadcast cannot be mistaken for a delivery to one
  // window.
  void deliver_to_all(const std::string& event, const std::string& payload) override {
    log("deliver", "*", event + " " + payload);
  }
  // The request is recorded even when drag_result is a failure. By default drag_result is a
  // success.
  Status start_dragging(std::string_view label) override {
    log("drag", label, "");
    return drag_result;
  }
  std::vector<std::string> requests;
  Status drag_result;

 private:
  // Joins the parts with single spaces and leaves out an empty detail, giving "listen panel
  // snapshot" but "drag panel" with no trailing space. The expected lists below depend on this
  // exact form.
  void log(const std::string& what, std::string_view label, const std::string& detail) {
    requests.push_back(what + " " + std::string(label) + (detail.empty() ? "" : " " + detail));
  }
};

// GoogleTest builds a new fixture for each test, so the rules, the recorded requests and the
// handled commands start fresh every time. Within one test they accumulate over its calls.
class PageCalls : public ::testing::Test {
 protected:
  PageCalls() {
    // A small table of the test's own: the pet window may only start a drag, and other labels may
    // use every shell command. An empty Status means admitted.
    rules_.admit_shell_command = [](std::string_view command, std::string_view label) -> Status {
      if (label == "pet" && command != "plugin:window|start_dragging") return fail("Command " + std::string(command) + " not allowed by ACL");
      return {};
    };
    rules_.version = "1.2.3";
  }

  // Routes the call text from `caller` and gives its one answer.
  Expected<Json> call(std::string_view text, const std::string& caller = "panel") {
    // A new router for each call picks up rules_ as they are at that moment, so a test can change
    // the rules between two calls.
    PageCallRouter router(rules_, host_);
    // Only "known" is claimed. Returning false for other names makes the router answer that the
    // command was not found.
    router.set_command_handler([this](CommandCall command) {
      if (command.name != "known") return false;
      handled_.push_back(command.caller + " " + command.args.dump());
      command.reply(Json("done"));
      return true;
    });
    auto read = read_page_call(text);
    // A call that cannot be read ends here with the reader's error; neither the router nor the
    // handler sees it.
    if (!read) return Error{read.error()};
    // Answers are collected in a list, so a second answer or a missing one is caught by the count.
    // They must arrive before route returns, as the callback refers to this local list.
    std::vector<Expected<Json>> answers;
    router.route(std::move(read).value(), caller, [&](Expected<Json> answer) { answers.push_back(std::move(answer)); });
    EXPECT_EQ(answers.size(), 1u) << text;
    // EXPECT_EQ does not stop the function, and front() on an empty vector is undefined, so a call
    // without an answer turns into an error here.
    if (answers.empty()) return fail("no answer");
    return answers.front();
  }

  PageCallRules rules_;
  RecordingHost host_;
  std::vector<std::string> handled_;
};

// The error names the command only once a name could be read: with "args":[1] the name "known" is
// already there, while with "cmd":7 there is none to quote.
TEST_F(PageCalls, MalformedCallsAreRefusedBeforeAnyRouting) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "invalid command call"},
      {"[]", "invalid command call"},
      {R"({"args":{}})", "invalid command call"},
      {R"({"cmd":7})", "invalid command call"},
      {R"({"cmd":"known","args":[1]})", "invalid args for command `known`: expected an object"},
  };
  for (const auto& [text, error] : cases) {
    auto answer = call(text);
    ASSERT_FALSE(answer) << text;
    EXPECT_EQ(answer.error(), error) << text;
  }
  EXPECT_TRUE(host_.requests.empty());
  EXPECT_TRUE(handled_.empty());
}

// Both a null "args" and a missing one reach the handler as an empty object, so a handler can look
// up keys without checking for null first.
TEST_F(PageCalls, ProgramCommandsReachTheHandlerWithTheCallerAndEmptyArgs) {
  EXPECT_EQ(call(R"({"cmd":"known","args":null})", "manager").value(), Json("done"));
  EXPECT_EQ(call(R"({"cmd":"known"})", "pet").value(), Json("done"));
  EXPECT_EQ(handled_, (std::vector<std::string>{"manager {}", "pet {}"}));
  EXPECT_EQ(call(R"({"cmd":"unknown"})").error(), "Command unknown not found");
}

TEST_F(PageCalls, ShellCommandsPassThePermissionTableFirst) {
  auto refused = call(R"({"cmd":"plugin:event|listen","args":{"event":"snapshot"}})", "pet");
  EXPECT_EQ(refused.error(), "Command plugin:event|listen not allowed by ACL");
  // An empty list proves that the refusal came before the window was asked to listen.
  EXPECT_TRUE(host_.requests.empty());

  rules_.admit_shell_command = nullptr;  // no table: nothing of the shell is open
  EXPECT_EQ(call(R"({"cmd":"plugin:app|version"})").error(), "Command plugin:app|version not allowed by ACL");
}

// Each case gives the call, its answer and exactly what the windows were asked; an empty list
// means that the call was stopped or needed no window.
TEST_F(PageCalls, ShellCommandsReadTheirArgumentsAndAskTheWindows) {
  struct Case {
    std::string text;
    Expected<Json> answer;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {R"({"cmd":"plugin:event|listen","args":{"event":"snapshot"}})", Json(), {"listen panel snapshot"}},
      {R"({"cmd":"plugin:event|unlisten","args":{"event":"snapshot"}})", Json(), {"unlisten panel snapshot"}},
      {R"({"cmd":"plugin:event|listen","args":{}})",
       fail("invalid args `event` for command `listen`: command listen missing required key event"), {}},
      {R"({"cmd":"plugin:event|listen","args":{"event":1}})",
       fail("invalid args `event` for command `listen`: invalid type: expected a string"), {}},
      {R"({"cmd":"plugin:event|listen","args":{"event":"a b"}})",
       fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`"), {}},
      {R"({"cmd":"plugin:event|emit","args":{"event":"note","payload":{"b":1,"a":"小"}}})", Json(),
       {R"(deliver * note {"a":"\u5c0f","b":1})"}},
      {R"({"cmd":"plugin:event|emit_to","args":{"event":"note","target":"pet"}})", Json(), {"deliver pet note null"}},
      {R"({"cmd":"plugin:event|emit_to","args":{"event":"note"}})",
       fail("invalid args `target` for command `emit_to`: command emit_to missing required key target"), {}},
      {R"({"cmd":"plugin:event|emit","args":{"event":"wire","payload":{}}})",
       fail("Event wire can only be emitted by the native side"), {}},
      {R"({"cmd":"plugin:window|start_dragging"})", Json(), {"drag panel"}},
      {R"({"cmd":"plugin:app|version"})", Json("1.2.3"), {}},
      {R"({"cmd":"plugin:updater|check"})", fail("更新功能在此平台不可用"), {}},
      {R"({"cmd":"plugin:process|restart"})", fail("更新功能在此平台不可用"), {}},
      {R"({"cmd":"plugin:window|close"})", fail("Command plugin:window|close not found"), {}},
  };
  for (const auto& c : cases) {
    // One host serves all cases, so the requests of the previous case must go first.
    host_.requests.clear();
    auto answer = call(c.text);
    // Stops the test on a mismatch, because the next lines read value() or error() according to
    // the answer's state and both sides must agree on it.
    ASSERT_EQ(answer.ok(), c.answer.ok()) << c.text;
    if (answer) EXPECT_EQ(answer.value(), c.answer.value()) << c.text;
    else EXPECT_EQ(answer.error(), c.answer.error()) << c.text;
    EXPECT_EQ(host_.requests, c.requests) << c.text;
  }
}

// Records what the router hands the program's facilities and answers with the request's text.
class RecordingFacilities : public ShellFacilities {
 public:
  // Answers at once with the arguments as they arrived, so one string comparison checks both the
  // chosen method and what was read from the call.
  void check_update(std::optional<std::chrono::milliseconds> timeout, Answer answer) override {
    answer(Json("check " + ms(timeout)));
  }
  // Serves two commands that differ only in and_install. For rid 3 without a timeout, the second
  // gives "download_and_install 3 default to panel".
  void download_update(std::uint64_t rid, std::optional<std::chrono::milliseconds> timeout, bool and_install,
                       const std::string& caller, Answer answer) override {
    answer(Json(std::string(and_install ? "download_and_install " : "download ") + std::to_string(rid) + " " +
                ms(timeout) + " to " + caller));
  }
  void install_update(std::uint64_t rid, Answer answer) override { answer(Json("install " + std::to_string(rid))); }
  void close_resource(std::uint64_t rid, Answer answer) override { answer(Json("close " + std::to_string(rid))); }
  // Answers with a failure, which shows that an error from the facilities reaches the page
  // unchanged.
  void restart(Answer answer) override { answer(fail("restart")); }

 private:
  // A missing timeout stays distinct from any number, so the tests can tell that the router passes
  // on its absence instead of filling in a value.
  static std::string ms(std::optional<std::chrono::milliseconds> timeout) {
    return timeout ? std::to_string(timeout->count()) : "default";
  }
};

TEST_F(PageCalls, UpdaterCommandsReachTheFacilitiesWithTheirArgumentsRead) {
  struct Case {
    std::string text;
    Expected<Json> answer;
  };
  // A rid must be a positive integer, so 0 and the string "3" are both refused before any facility
  // is called. A timeout may be left out, but -1 is an error and does not count as left out.
  const Case cases[] = {
      {R"({"cmd":"plugin:updater|check"})", Json("check default")},
      {R"({"cmd":"plugin:updater|check","args":{"timeout":20000}})", Json("check 20000")},
      {R"({"cmd":"plugin:updater|check","args":{"timeout":-1}})",
       fail("invalid args `timeout` for command `check`: invalid type: expected a positive number of milliseconds")},
      {R"({"cmd":"plugin:updater|download","args":{"rid":3,"timeout":300000}})", Json("download 3 300000 to panel")},
      {R"({"cmd":"plugin:updater|download_and_install","args":{"rid":3}})",
       Json("download_and_install 3 default to panel")},
      {R"({"cmd":"plugin:updater|download","args":{}})",
       fail("invalid args `rid` for command `download`: command download missing required key rid")},
      {R"({"cmd":"plugin:updater|install","args":{"rid":"3"}})",
       fail("invalid args `rid` for command `install`: invalid type: expected a positive integer")},
      {R"({"cmd":"plugin:updater|install","args":{"rid":0}})",
       fail("invalid args `rid` for command `install`: invalid type: expected a positive integer")},
      {R"({"cmd":"plugin:updater|install","args":{"rid":4}})", Json("install 4")},
      {R"({"cmd":"plugin:resources|close","args":{"rid":4}})", Json("close 4")},
      {R"({"cmd":"plugin:process|restart"})", fail("restart")},
      {R"({"cmd":"plugin:updater|other"})", fail("Command plugin:updater|other not found")},
  };
  // Declared before the routers, which are given its address, so it outlives each of them. The
  // fixture's call() is not used here because its router has no facilities.
  RecordingFacilities facilities;
  for (const auto& c : cases) {
    auto read = read_page_call(c.text);
    ASSERT_TRUE(read) << c.text;
    PageCallRouter router(rules_, host_);
    // This pointer makes the difference: the same check and restart commands that were unavailable
    // in the earlier test now reach an implementation.
    router.set_facilities(&facilities);
    std::vector<Expected<Json>> answers;
    router.route(std::move(read).value(), "panel", [&](Expected<Json> answer) { answers.push_back(std::move(answer)); });
    ASSERT_EQ(answers.size(), 1u) << c.text;
    ASSERT_EQ(answers[0].ok(), c.answer.ok()) << c.text;
    if (c.answer) EXPECT_EQ(answers[0].value(), c.answer.value()) << c.text;
    else EXPECT_EQ(answers[0].error(), c.answer.error()) << c.text;
  }
  EXPECT_TRUE(host_.requests.empty());
}

TEST_F(PageCalls, AFailedDragIsTheAnswer) {
  // The table admits this command even for the pet window, so the error can only come from the
  // host.
  host_.drag_result = fail("no button is held");
  EXPECT_EQ(call(R"({"cmd":"plugin:window|start_dragging"})", "pet").error(), "no button is held");
}

// The four marks are "-", "/", ":" and "_". An empty name is refused, and so is a letter outside
// ASCII such as "ü".
TEST(EventNames, OnlyLettersDigitsAndFourMarks) {
  for (auto name : {"snapshot", "note-1", "a/b:c_d", "X9"}) EXPECT_TRUE(check_event_name(name)) << name;
  for (auto name : {"", "no spaces", "dot.ted", "quote\"", "semi;colon", "ümlaut"}) {
    EXPECT_FALSE(check_event_name(name)) << name;
  }
}

// Reserved names are matched whole and by case, so "Snapshot" and "snapshot2" stay free for pages.
// The form of the name is checked as well, which is why "bad name" fails without being reserved.
TEST(EventNames, PagesCannotEmitWhatTheNativeSideEmits) {
  for (auto name : {"snapshot", "wire", "control", "navigate", "interaction", "opacity", "motion", "updater-download"}) {
    auto refused = check_page_emit(name);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error(), std::string("Event ") + name + " can only be emitted by the native side");
  }
  for (auto name : {"note", "Snapshot", "snapshot2", "page-ready"}) EXPECT_TRUE(check_page_emit(name)) << name;
  EXPECT_FALSE(check_page_emit("bad name"));
}

}  // namespace
}  // namespace nookling::shell

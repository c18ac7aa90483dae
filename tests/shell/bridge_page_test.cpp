// The script bridge seen from inside real pages: two windows of the GTK shell load a test page
// from the program's own scheme under the program's policy and permission table, drive the
// bridge, and report what they saw through a program command. Needs a display
// (run through with_display.sh).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "config/app_context.h"
#include "src/shell/gtk/gtk_shell.h"

namespace {

using nookling::shell::CommandCall;
using nookling::shell::Json;
namespace gtk = nookling::shell::gtk;
namespace config = nookling::config;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string read_page(const std::string& name) {
  std::ifstream in(std::string(NOOKLING_TEST_PAGES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A local port that nothing may reach: it listens, and after the run it must have no connection.
class Tripwire {
 public:
  // The zeroed address leaves the port at 0, so the kernel picks a free one. getsockname then
  // reads back which port that was, in network byte order.
  Tripwire() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 4);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Without this, accept in touched() would block when nobody has connected; now it returns a
    // negative value at once.
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Tripwire() { close(fd_); }
  int port() const { return port_; }
  // The kernel queues connections on a listening socket before anyone accepts them, so one made at
  // any time during the run is still found here afterwards. Each call takes one connection off the
  // queue.
  bool touched() {
    int client = accept(fd_, nullptr, nullptr);
    if (client < 0) return false;
    close(client);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// What the pages reported, by step.
struct Run {
  // Keyed by step name; a second report of the same step replaces the first.
  std::map<std::string, Json> steps;
  int exit_status = -1;
  bool tripwire_touched = false;
};

// Runs both pages to the end once and keeps the result, so the tests below all read one run and do
// not depend on their order. The result is stored only after a full run: if setup throws, the next
// caller tries again.
Run run_pages() {
  static std::optional<Run> done;
  if (done) return *done;

  auto context = config::create_app_context();
  if (!context) throw std::runtime_error(context.error());
  const config::AppContext& app_context = *context.value();
  Tripwire tripwire;

  gtk::ShellOptions options;
  options.identity = config::identity(app_context);
  // Starts with "&" because it is appended after the view, as in
  // "bridge-test.html?view=panel&port=40000".
  const std::string query = "&port=" + std::to_string(tripwire.port());
  for (const char* label : {"panel", "pet"}) {
    config::WindowConfig window;
    window.label = label;
    window.page = std::string("bridge-test.html?view=") + label + query;
    window.title = label;
    window.width = 320;
    window.height = 240;
    options.windows.push_back(window);
  }
  const std::string html = read_page("bridge-test.html");
  const std::string script = read_page("bridge-test.js");
  const std::string policy = config::content_security_policy(app_context);
  // The query is cut off before the path is compared, so "/bridge-test.html?view=pet&port=40000"
  // becomes "/bridge-test.html". A path without "?" stays whole, since find then gives npos.
  // Whatever is not the script gets the HTML page.
  options.serve = [&](std::string_view path) -> nookling::Expected<config::ServedAsset> {
    config::ServedAsset asset;
    auto plain = std::string(path.substr(0, path.find('?')));
    const std::string& body = plain == "/bridge-test.js" ? script : html;
    asset.path = plain;
    asset.body = std::make_shared<const std::vector<std::uint8_t>>(body.begin(), body.end());
    asset.content_type = plain == "/bridge-test.js" ? "text/javascript" : "text/html";
    // The policy belongs to the document, which then governs what its scripts may do; the script's
    // own response needs none.
    if (plain != "/bridge-test.js") asset.content_security_policy = policy;
    return asset;
  };
  // The program's real permission table decides here, so the ACL refusals checked below come from
  // the shipped rules and not from rules made for the test.
  options.admit_shell_command = [&](std::string_view command, std::string_view label) {
    return config::check_shell_command(app_context, command, label);
  };

  auto created = gtk::GtkShell::create(options);
  if (!created) throw std::runtime_error(created.error());
  gtk::GtkShell& shell = *created.value();

  Run run;
  // Holds the reply of a wait_for_pet call that came before the pet page was listening. Together
  // with pet_listening it covers both orders of arrival.
  std::optional<std::function<void(nookling::Expected<Json>)>> pet_waiter;
  bool pet_listening = false;
  // Threads started by the handler; they are joined once the shell has stopped.
  std::vector<std::thread> workers;

  // Returning true claims the command, even when the reply comes later or not at all. Returning
  // false leaves it to the shell, which answers that the command was not found.
  shell.set_command_handler([&](CommandCall call) {
    if (call.name == "report") {
      auto step = call.args.value("step", "");
      run.steps[step] = call.args.value("value", Json());
      call.reply(Json());
      if (step == "listening") {
        // Events may come from any thread: this one comes from a worker.
        workers.emplace_back([&shell] { (void)shell.emit_to("panel", "ping", Json{{"n", 1}}); });
      }
      if (step == "pet_listening") {
        // The flag serves a wait_for_pet that is still to come, and the stored reply serves one
        // that is already waiting. With only one of the two, the panel could wait forever or emit
        // before the pet page listens.
        pet_listening = true;
        if (pet_waiter) (*pet_waiter)(Json());
      }
      // Checked after every report, so whichever page finishes last ends the run.
      if (run.steps.count("done") && run.steps.count("pet_done")) shell.exit(0);
      return true;
    }
    if (call.name == "echo") {
      call.reply(Json{{"echoed", call.args.value("value", Json())}, {"caller", call.caller}});
      return true;
    }
    if (call.name == "answer_later") {
      // The reply comes later, from another thread, like socket_open's.
      workers.emplace_back([reply = call.reply] { reply(Json("from a worker")); });
      return true;
    }
    if (call.name == "wait_for_pet") {
      if (pet_listening) call.reply(Json()); else pet_waiter = call.reply;
      return true;
    }
    // Claimed but unanswered: the reply object is destroyed with the call, and the shell has to
    // settle the page's call itself.
    if (call.name == "drop_reply") return true;  // a body that never answers
    if (call.name == "window_requests") {
      // The window requests the program makes, on the calling page's own window.
      auto* window = shell.window_by_label(call.caller);
      Json results = Json::object();
      // Stores "ok" or the error text under the request's name, so one failed request does not
      // hide the results of the others.
      auto record = [&](const char* name, const nookling::Status& status) {
        results[name] = status ? Json("ok") : Json(status.error());
      };
      record("focusable", window->set_focusable(false));
      record("pass_through_on", window->set_ignore_cursor_events(true));
      record("pass_through_off", window->set_ignore_cursor_events(false));
      record("position", window->set_position(40, 50));
      record("popup", window->popup_menu({nookling::shell::MenuEntry::item("a", "A"),
                                          nookling::shell::MenuEntry::submenu("S", {nookling::shell::MenuEntry::item("b", "B")})},
                                         10, 10));
      // Three outcomes stay apart: the monitor's geometry and scale, "none" when the query worked
      // but found no monitor, and the error text when it failed.
      auto monitor = window->current_monitor();
      if (monitor && monitor.value()) {
        const auto& m = *monitor.value();
        results["monitor"] = Json::array({m.x, m.y, m.width, m.height, m.scale});
      } else {
        results["monitor"] = monitor ? Json("none") : Json(monitor.error());
      }
      call.reply(results);
      return true;
    }
    if (call.name == "emit_late") {
      (void)shell.emit_to("panel", "late", Json(1));
      // Answered after the emit, so a page that has this reply knows the event was already handed
      // to the shell.
      call.reply(Json());
      return true;
    }
    return false;
  });

  // A run that hangs ends with status 2 instead of blocking the suite.
  std::mutex mutex;
  std::condition_variable finished;
  // Guarded by the mutex. The watchdog tests it as its wait condition, so a run that ends before
  // the watchdog starts waiting is noticed too.
  bool over = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // wait_for gives false only when 60 seconds have passed and the run is still not over. The
    // exit is dispatched to the shell because this is a different thread.
    if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return over; })) shell.dispatch([&] { shell.exit(2); });
  });

  // The command handler is already set at this point, so the first call a page makes finds it.
  if (auto windows = shell.create_windows(); !windows) throw std::runtime_error(windows.error());
  // Blocks until shell.exit is called and gives the status passed there: 0 from the last report, 2
  // from the watchdog.
  run.exit_status = shell.run();
  {
    std::lock_guard lock(mutex);
    over = true;
  }
  finished.notify_all();
  // The watchdog and the workers use the shell and this function's locals by reference, so they
  // must end before the function returns.
  watchdog.join();
  for (auto& worker : workers) worker.join();
  run.tripwire_touched = tripwire.touched();
  done = run;
  return run;
}

// A missing step gives a marker value instead of an error, which lets a test also assert that
// something was not reported.
Json step(const std::string& name) {
  auto run = run_pages();
  auto found = run.steps.find(name);
  return found == run.steps.end() ? Json("(not reported)") : found->second;
}

// The form in which the pages report a call that resolved with a value; refused() below is the
// form for one that was rejected.
Json ok(Json value) { return Json{{"ok", true}, {"value", std::move(value)}}; }
Json refused(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }

TEST(BridgePage, BothPagesFinishWithoutError) {
  auto run = run_pages();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.steps.count("page_error"), 0u) << step("page_error");
  EXPECT_EQ(step("bridge"), (Json{{"installed", true}, {"frozen", true}}));
}

TEST(BridgePage, CommandCallsAndReplies) {
  struct Case {
    const char* step;
    Json expected;
  };
  const Case cases[] = {
      {"invoke", ok(Json{{"echoed", 42}, {"caller", "panel"}})},
      {"answer_later", ok("from a worker")},
      {"unknown", refused("Command no_such_command not found")},
      {"version", ok("0.8.4")},
      {"updater", refused("更新功能在此平台不可用")},
      {"listen_bad_args",
       refused("invalid args `event` for command `listen`: command listen missing required key event")},
  };
  for (const auto& c : cases) EXPECT_EQ(step(c.step), c.expected) << c.step;
}

// The error text comes from the shell, as the handler claimed the command and sent nothing.
TEST(BridgePage, ABodyThatDropsItsReplyStillSettlesTheCall) {
  EXPECT_EQ(step("drop_reply"), refused("Command drop_reply ended without a reply"));
}

TEST(BridgePage, WindowRequestsOnARealWindow) {
  EXPECT_EQ(step("window_requests"), ok(Json{{"focusable", "ok"},
                                             {"pass_through_on", "ok"},
                                             {"pass_through_off", "ok"},
                                             {"position", "ok"},
                                             {"popup", "ok"},
                                             {"monitor", Json::array({0.0, 0.0, 1280.0, 1024.0, 1.0})}}));
}

TEST(BridgePage, ShellCommandsPassThePermissionTablePerWindow) {
  EXPECT_EQ(step("window_hide"), refused("Command plugin:window|hide not allowed by ACL"));
  // The same request succeeds in the "version" step, so the refusal depends on the calling window
  // and not on the command alone.
  EXPECT_EQ(step("pet_version"), refused("Command plugin:app|version not allowed by ACL"));
}

TEST(BridgePage, NativeEventsReachOnlyTheirWindowsListeners) {
  EXPECT_EQ(step("event"), (Json{{"n", 1}}));
  // The ping was sent to the panel only, so this step must be absent from the run; the marker from
  // step() shows that.
  EXPECT_EQ(step("pet_got_ping"), Json("(not reported)"));
  EXPECT_EQ(step("after_unlisten"), ok(Json{{"echoed", 0}, {"caller", "panel"}}));
}

TEST(BridgePage, PagesEmitPageEventsButNeverNativeOnes) {
  // Written out instead of using ok(), because the report has no "value" key here.
  EXPECT_EQ(step("emit_to_pet"), (Json{{"ok", true}}));  // emitTo resolves with nothing
  EXPECT_EQ(step("pet_note"), (Json{{"from", "panel"}}));
  EXPECT_EQ(step("emit_reserved"), refused("Event snapshot can only be emitted by the native side"));
  EXPECT_EQ(step("emit_to_reserved"), refused("Event control can only be emitted by the native side"));
  EXPECT_EQ(step("emit_bad_name")["ok"], false);
}

// Checks the block from both ends: the page sees its fetch fail with a connect-src violation, and
// the listening port saw no connection. After the attempt to navigate away, the page still reports
// the program's origin.
TEST(BridgePage, PagesReachNothingOutsideTheirOrigin) {
  auto fetched = step("fetch");
  EXPECT_EQ(fetched["ok"], false) << fetched;
  EXPECT_EQ(step("violations"), Json::array({"connect-src"}));
  EXPECT_EQ(step("after_navigation"), Json("nookling://localhost"));
  EXPECT_FALSE(run_pages().tripwire_touched);
}

}  // namespace

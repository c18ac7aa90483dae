/*
 * Compares the menus with their text form and checks what a click on an id does to the shell, the
 * Runtime and the settings file. Ids go straight into handle_menu_event, so the tests also send
 * ids that no menu contains. The recording shell logs window requests and emits in one list, which
 * lets a table of cases check their order. Separate tests cover what that list cannot show: stored
 * values, the saved file, dropped errors and an App without a Runtime.
 */
#include "src/main/menus.h"

#include <gtest/gtest.h>

#include <cmath>

#include "src/main/commands.h"
#include "tests/main/recording_shell.h"

namespace nookling {
namespace {

using testing::menu_lines;
using testing::read_file;
using testing::RecordingShell;
using testing::TempDir;
using Lines = std::vector<std::string>;

// menu_lines gives one line per item, the id followed by the quoted label. The comparison
// therefore pins ids, labels and order together.
TEST(Menus, TrayMenu) {
  EXPECT_EQ(menu_lines(tray_menu()), (Lines{
                                          R"(open "打开互动面板")",
                                          R"(interact "切换桌宠交互 / 鼠标穿透")",
                                          R"(visible "隐藏 / 显示桌宠")",
                                          R"(quit "退出")",
                                      }));
  EXPECT_EQ(tray_tooltip(), "Nookling");
}

// In this form "> " opens a submenu, its items are indented by two spaces, a shortcut follows the
// label, and items in brackets are predefined ones without an id of their own. The "app-" ids keep
// these items apart from the tray's, though handle_menu_event treats both spellings alike.
TEST(Menus, ApplicationMenu) {
  EXPECT_EQ(menu_lines(app_menu()), (Lines{
                                         R"(> "Nookling")",
                                         R"(  app-open "打开互动面板" CmdOrCtrl+Shift+P)",
                                         R"(  app-interact "切换鼠标穿透" CmdOrCtrl+Shift+I)",
                                         R"(  app-visible "隐藏 / 显示桌宠")",
                                         R"(  app-quit "退出" CmdOrCtrl+Q)",
                                         R"(> "编辑")",
                                         "  [undo]",
                                         "  [redo]",
                                         "  [cut]",
                                         "  [copy]",
                                         "  [paste]",
                                         "  [select-all]",
                                     }));
}

// The part of an id after "mood-", "activity-" or "opacity-" is the value that handle_menu_event
// passes on, so renaming an id here changes what is sent, not just the menu.
TEST(Menus, PetContextMenu) {
  EXPECT_EQ(menu_lines(pet_context_menu()), (Lines{
                                                R"(open "打开面板 / 信箱 / 小日子")",
                                                R"(inbox "打开信箱")",
                                                R"(room "聊天 / 宠物 / 我们")",
                                                R"(days "我们的小日子")",
                                                R"(games "一起玩 · 默契翻牌")",
                                                R"(avatar "切换人物 / 预览状态")",
                                                R"(> "我的心情 · 分享 1 小时")",
                                                R"(  mood-normal "平常")",
                                                R"(  mood-happy "开心")",
                                                R"(  mood-sad "低落")",
                                                R"(  mood-tired "疲惫")",
                                                R"(  mood-miss "想你")",
                                                R"(> "我正在做什么 · 分享 1 小时")",
                                                R"(  activity-free "有空")",
                                                R"(  activity-focus "专注中")",
                                                R"(  activity-meeting "会议中")",
                                                R"(  activity-rest "休息中")",
                                                R"(> "桌宠透明度")",
                                                R"(  opacity-100 "100%")",
                                                R"(  opacity-80 "80%")",
                                                R"(  opacity-60 "60%")",
                                                R"(  opacity-30 "30%")",
                                                R"(interact "切换可交互 / 鼠标穿透")",
                                                R"(visible "隐藏 / 显示桌宠")",
                                            }));
}

// The opacity starts at 0.7, which no menu item offers, so a stored change is always visible. The
// interactive flag keeps its default, true, and no settings file exists until an action saves one.
class MenuEventTest : public ::testing::Test {
 protected:
  MenuEventTest() {
    Settings settings;
    settings.server = "https://relay.example.com";
    settings.opacity = 0.7;
    app.runtime = std::make_shared<Runtime>(dir.path() / "settings.json", "default", settings);
  }

  TempDir dir;
  RecordingShell shell;
  AsyncRuntime async{1};
  App app{shell, async, nullptr};
};

// What one click should have asked of the shell, in order, and the one event payload if any.
struct MenuCase {
  std::string id;
  Lines requests;
  // Null means that no event is expected, so a case cannot describe an event whose payload is
  // itself null.
  Json payload = nullptr;
};

// GoogleTest finds this overload through the namespace of MenuCase and prints the id in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << '"' << c.id << '"'; }

class MenuEvent : public MenuEventTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuEvent, ActsOnTheId) {
  const MenuCase& c = GetParam();
  handle_menu_event(app, c.id);

  // Comparing the whole log also catches extra requests and a wrong order, not only missing ones.
  EXPECT_EQ(shell.log, c.requests);
  auto events = shell.events();
  if (c.payload.is_null()) {
    EXPECT_TRUE(events.empty());
  } else {
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, c.payload);
  }
  // The exit status must be set for the quit ids and stay empty for the others, so a stray exit
  // fails any case.
  EXPECT_EQ(shell.exit_status.has_value(), c.requests == Lines{"exit"});
}

const Lines kOpenPanel = {"panel:show", "panel:focus"};
const Lines kNothing = {};
// The navigate event comes last, after the panel has been asked to show and take focus.
Lines navigate() { return {"panel:show", "panel:focus", "emit:panel:navigate"}; }
const Lines kControl = {"emit:manager:control"};
const Lines kSetOpacity = {"emit:*:opacity"};

// The text after "opacity-" must be a decimal number as a whole and is divided by 100: ".5E+2" is
// 50 and gives 0.5, "55." gives 0.55. A plus sign, a fraction and an exponent are accepted, but
// spaces, hex, "inf" and "nan" are not. Text after "mood-" and "activity-" is passed on unchecked,
// even when empty. The interact cases expect false because each case starts with a new fixture
// whose flag is true.
INSTANTIATE_TEST_SUITE_P(
    Ids, MenuEvent,
    ::testing::Values(
        MenuCase{"open", kOpenPanel}, MenuCase{"app-open", kOpenPanel},
        MenuCase{"days", navigate(), "days"}, MenuCase{"room", navigate(), "room"},
        MenuCase{"inbox", navigate(), "inbox"}, MenuCase{"games", navigate(), "games"},
        MenuCase{"avatar", navigate(), "avatar"},
        MenuCase{"quit", {"exit"}}, MenuCase{"app-quit", {"exit"}},
        MenuCase{"interact", {"pet:ignore_cursor", "emit:*:interaction"}, false},
        MenuCase{"app-interact", {"pet:ignore_cursor", "emit:*:interaction"}, false},
        MenuCase{"visible", kControl, {{"op", "native.toggle"}}},
        MenuCase{"app-visible", kControl, {{"op", "native.toggle"}}},
        MenuCase{"mood-sad", kControl, {{"op", "profile.quick"}, {"mood", "sad"}}},
        MenuCase{"mood-miss", kControl, {{"op", "profile.quick"}, {"mood", "miss"}}},
        MenuCase{"mood-", kControl, {{"op", "profile.quick"}, {"mood", ""}}},
        MenuCase{"mood-anything at all", kControl, {{"op", "profile.quick"}, {"mood", "anything at all"}}},
        MenuCase{"activity-meeting", kControl, {{"op", "profile.quick"}, {"activity", "meeting"}}},
        MenuCase{"activity-", kControl, {{"op", "profile.quick"}, {"activity", ""}}},
        MenuCase{"opacity-50", kSetOpacity, 0.5}, MenuCase{"opacity-30", kSetOpacity, 0.3},
        MenuCase{"opacity-100", kSetOpacity, 1.0}, MenuCase{"opacity-80", kSetOpacity, 0.8},
        MenuCase{"opacity-+50", kSetOpacity, 0.5}, MenuCase{"opacity-50.0", kSetOpacity, 0.5},
        MenuCase{"opacity-5e1", kSetOpacity, 0.5}, MenuCase{"opacity-.5E+2", kSetOpacity, 0.5},
        MenuCase{"opacity-55.", kSetOpacity, 0.55},
        // Out of range: pet_opacity refuses and the error is dropped.
        MenuCase{"opacity-20", kNothing}, MenuCase{"opacity-101", kNothing}, MenuCase{"opacity--50", kNothing},
        MenuCase{"opacity-1e400", kNothing},
        // Not numbers.
        MenuCase{"opacity-x", kNothing}, MenuCase{"opacity-50abc", kNothing}, MenuCase{"opacity-", kNothing},
        MenuCase{"opacity- 50", kNothing}, MenuCase{"opacity-50 ", kNothing}, MenuCase{"opacity-0x32", kNothing},
        MenuCase{"opacity-inf", kNothing}, MenuCase{"opacity-nan", kNothing}, MenuCase{"opacity-.", kNothing},
        MenuCase{"opacity-5e", kNothing}, MenuCase{"opacity-+", kNothing}, MenuCase{"opacity-50%", kNothing},
        // Ids that only look like ours.
        MenuCase{"Open", kNothing}, MenuCase{"OPEN", kNothing}, MenuCase{" open", kNothing},
        MenuCase{"pet", kNothing}, MenuCase{"Inbox", kNothing}, MenuCase{"mood", kNothing},
        MenuCase{"activity", kNothing}, MenuCase{"opacity", kNothing}, MenuCase{"", kNothing},
        MenuCase{"undo", kNothing}, MenuCase{"copy", kNothing}, MenuCase{"app-days", kNothing}));

TEST_F(MenuEventTest, OpacityIsStoredAndSaved) {
  handle_menu_event(app, "opacity-60");
  Settings settings = app.runtime->settings.get();
  // Exact comparison works here: 60 divided by 100 rounds to the same double as the literal 0.6.
  EXPECT_EQ(settings.opacity, 0.6);
  // The file must match the serialised settings byte for byte, so the save happened after the new
  // value was stored.
  EXPECT_EQ(read_file(app.runtime->settings_path), settings_json(settings));
}

// 20 / 100 = 0.2 lies below the lower limit of 0.3. The missing file shows that the refusal comes
// before the save as well as before the store.
TEST_F(MenuEventTest, OutOfRangeOpacityChangesNothing) {
  handle_menu_event(app, "opacity-20");
  EXPECT_EQ(app.runtime->settings.get().opacity, 0.7);
  EXPECT_FALSE(std::filesystem::exists(app.runtime->settings_path));
}

TEST_F(MenuEventTest, InteractTogglesPassThroughBackAndForth) {
  auto& pet = shell.window(kPetWindow);
  for (const char* id : {"interact", "app-interact"}) {
    // Each id goes from true to false and back to true, so the second id starts from the same
    // state as the first. The window flag is the opposite of the interactive flag: it ignores the
    // cursor when interaction is off.
    for (bool expected : {false, true}) {
      // Without this, events of earlier clicks would be counted in the check for exactly one event
      // below.
      shell.clear_events();
      handle_menu_event(app, id);
      EXPECT_EQ(app.runtime->interactive.get(), expected) << id;
      EXPECT_EQ(pet.ignore_cursor, !expected) << id;
      EXPECT_EQ(app.runtime->settings.get().interactive, expected) << id;
      EXPECT_EQ(read_file(app.runtime->settings_path), settings_json(app.runtime->settings.get())) << id;
      auto events = shell.events_named("interaction");
      ASSERT_EQ(events.size(), 1u) << id;
      EXPECT_EQ(events[0].target, "*");
      EXPECT_EQ(events[0].payload, Json(expected));
    }
  }
}

TEST_F(MenuEventTest, InteractInvertsTheRuntimeFlagNotTheSettingsRecord) {
  // The two copies of the flag are made to disagree. Inverting the settings record would give
  // true, while inverting the runtime flag gives the expected false.
  app.runtime->settings.with([](Settings& s) { s.interactive = false; });
  app.runtime->interactive.set(true);
  handle_menu_event(app, "interact");
  EXPECT_FALSE(app.runtime->interactive.get());
}

// The click sends a control event and leaves the pet window, the hidden setting and the file
// alone. Toggling here as well would risk doing it twice once the session window acts on the
// event.
TEST_F(MenuEventTest, VisibleOnlyAsksTheSessionWindow) {
  auto& pet = shell.window(kPetWindow);
  pet.visible = true;
  handle_menu_event(app, "visible");
  EXPECT_TRUE(pet.visible);
  EXPECT_TRUE(pet.requests.empty());
  EXPECT_FALSE(app.runtime->settings.get().hidden);
  EXPECT_FALSE(std::filesystem::exists(app.runtime->settings_path));
}

TEST_F(MenuEventTest, ErrorsOfTheActionsAreDropped) {
  // Every emit now fails, and showing the panel fails too, so each id in the loop meets at least
  // one error.
  shell.emit_failure = "event layer down";
  shell.window(kPanelWindow).failures["show"] = "cannot show";
  for (const char* id : {"open", "inbox", "visible", "mood-happy", "interact", "opacity-80"})
    handle_menu_event(app, id);
  // The panel was still focused and the settings still saved despite the failures around them.
  EXPECT_TRUE(shell.window(kPanelWindow).focused);
  // opacity-80 is the last id, so this value also proves that the earlier failures did not stop
  // later clicks from being handled.
  EXPECT_EQ(app.runtime->settings.get().opacity, 0.8);
  EXPECT_TRUE(shell.events().empty());
}

// Both actions need the Runtime for their state. Without one they must return before asking
// anything of the shell, so not even the pet window gets a request.
TEST_F(MenuEventTest, WithoutARuntimeTheSettingsActionsDoNothing) {
  app.runtime.reset();
  handle_menu_event(app, "interact");
  handle_menu_event(app, "opacity-50");
  EXPECT_TRUE(shell.log.empty());
}

}  // namespace
}  // namespace nookling

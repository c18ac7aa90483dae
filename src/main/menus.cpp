// The three menus as data, and the one handler every chosen item reaches by its id.
#include "src/main/menus.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "config/app_context.h"
#include "protocol/profile_words.h"
#include "src/main/commands.h"

namespace nookling {

namespace {

using shell::Menu;
using shell::MenuEntry;

// Item ids the handler acts on. The tray menu and the pet's menu share "open", "interact" and
// "visible"; the application menu has its own ids so its accelerators stay distinct.
constexpr std::string_view kOpen = "open";
constexpr std::string_view kInteract = "interact";
constexpr std::string_view kVisible = "visible";
constexpr std::string_view kQuit = "quit";
constexpr std::string_view kAppOpen = "app-open";
constexpr std::string_view kAppInteract = "app-interact";
constexpr std::string_view kAppVisible = "app-visible";
constexpr std::string_view kAppQuit = "app-quit";
constexpr std::string_view kOpacityPrefix = "opacity-";
constexpr std::string_view kMoodPrefix = "mood-";
constexpr std::string_view kActivityPrefix = "activity-";

// Menu items that open the panel at the section of the same name.
constexpr std::array<std::string_view, 5> kSectionItems = {sections::kDays, sections::kRoom, sections::kInbox,
                                                           sections::kGames, sections::kAvatar};

// Texts that more than one menu shows.
constexpr std::string_view kOpenPanelText = "打开互动面板";
constexpr std::string_view kTogglePetText = "隐藏 / 显示桌宠";
constexpr std::string_view kQuitText = "退出";

// The moods and activities with their labels, from config/shared/profile-words.json.
using protocol::kActivityLabels;
using protocol::kMoodLabels;
constexpr std::array<int, 4> kOpacityPercents = {100, 80, 60, 30};

std::string_view product_name() { return config::package_identity().product_name; }

MenuEntry item(std::string_view id, std::string_view text, std::string_view accelerator = {}) {
  return MenuEntry::item(std::string(id), std::string(text), std::string(accelerator));
}

template <std::size_t N>
MenuEntry choice_submenu(std::string_view title, std::string_view prefix,
                          const std::array<protocol::Labelled, N>& choices) {
  Menu items;
  for (const auto& choice : choices) items.push_back(item(std::string(prefix) + std::string(choice.id), choice.label));
  return MenuEntry::submenu(std::string(title), std::move(items));
}

MenuEntry opacity_submenu() {
  Menu items;
  for (int percent : kOpacityPercents) {
    std::string number = std::to_string(percent);
    items.push_back(item(std::string(kOpacityPrefix) + number, number + "%"));
  }
  return MenuEntry::submenu("桌宠透明度", std::move(items));
}

// The rest of `id` after `prefix`, when it starts with it.
std::optional<std::string_view> after_prefix(std::string_view id, std::string_view prefix) {
  if (!id.starts_with(prefix)) return std::nullopt;
  return id.substr(prefix.size());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as a whole: optional sign, digits with an optional fraction, optional
// exponent. Anything else in the text (spaces, letters, a trailing dot-less exponent) refuses it.
std::optional<double> parse_decimal(std::string_view text) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // from_chars takes no leading '+'; a value too large for a double is no opacity either.
  std::string_view number = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

void send_control(shell::Shell& shell, Json request) {
  (void)shell.emit_to(kManagerWindow, events::kControl, request);
}

void send_quick_status(shell::Shell& shell, std::string_view field, std::string_view value) {
  send_control(shell, Json{{"op", "profile.quick"}, {std::string(field), std::string(value)}});
}

}  // namespace

shell::Menu tray_menu() {
  return {
      item(kOpen, kOpenPanelText),
      item(kInteract, "切换桌宠交互 / 鼠标穿透"),
      item(kVisible, kTogglePetText),
      item(kQuit, kQuitText),
  };
}

std::string tray_tooltip() { return std::string(product_name()); }

shell::Menu app_menu() {
  using Kind = MenuEntry::Kind;
  return {
      MenuEntry::submenu(std::string(product_name()),
                         {
                             item(kAppOpen, kOpenPanelText, "CmdOrCtrl+Shift+P"),
                             item(kAppInteract, "切换鼠标穿透", "CmdOrCtrl+Shift+I"),
                             item(kAppVisible, kTogglePetText),
                             item(kAppQuit, kQuitText, "CmdOrCtrl+Q"),
                         }),
      MenuEntry::submenu("编辑",
                         {
                             MenuEntry::standard(Kind::Undo),
                             MenuEntry::standard(Kind::Redo),
                             MenuEntry::standard(Kind::Cut),
                             MenuEntry::standard(Kind::Copy),
                             MenuEntry::standard(Kind::Paste),
                             MenuEntry::standard(Kind::SelectAll),
                         }),
  };
}

shell::Menu pet_context_menu() {
  return {
      item(kOpen, "打开面板 / 信箱 / 小日子"),
      item(sections::kInbox, "打开信箱"),
      item(sections::kRoom, "聊天 / 宠物 / 我们"),
      item(sections::kDays, "我们的小日子"),
      item(sections::kGames, "一起玩 · 默契翻牌"),
      item(sections::kAvatar, "切换人物 / 预览状态"),
      choice_submenu("我的心情 · 分享 1 小时", kMoodPrefix, kMoodLabels),
      choice_submenu("我正在做什么 · 分享 1 小时", kActivityPrefix, kActivityLabels),
      opacity_submenu(),
      item(kInteract, "切换可交互 / 鼠标穿透"),
      item(kVisible, kTogglePetText),
  };
}

void handle_menu_event(App& app, const std::string& id) {
  shell::Shell& shell = app.shell;
  // Whole ids first, then the prefixes; every error of an action is dropped.
  if (id == kOpen || id == kAppOpen) return open_panel(shell);
  if (std::find(kSectionItems.begin(), kSectionItems.end(), id) != kSectionItems.end())
    return open_section(shell, id);
  if (id == kQuit || id == kAppQuit) return shell.exit(0);
  if (id == kVisible || id == kAppVisible) return send_control(shell, Json{{"op", "native.toggle"}});
  if (id == kInteract || id == kAppInteract) {
    if (!app.runtime) return;
    // Read and release the flag before interaction() takes its lock again.
    bool interactive = app.runtime->interactive.get();
    (void)interaction(shell, *app.runtime, !interactive);
    return;
  }
  if (auto percent = after_prefix(id, kOpacityPrefix)) {
    auto value = parse_decimal(*percent);
    if (value && app.runtime) (void)pet_opacity(shell, *app.runtime, *value / 100.0);
    return;
  }
  if (auto mood = after_prefix(id, kMoodPrefix)) return send_quick_status(shell, "mood", *mood);
  if (auto activity = after_prefix(id, kActivityPrefix)) return send_quick_status(shell, "activity", *activity);
}

}  // namespace nookling

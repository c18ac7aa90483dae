/*
 * Compares the windows of the built-in context with a written-out table, field by field, and
 * checks which characters a window label may hold. Order matters: rows are matched by position,
 * not by label.
 */
#include <gtest/gtest.h>

#include "config/app_context.h"
#include "config/window_table.h"

namespace nookling::config {
namespace {

using Size = std::optional<std::pair<double, double>>;

TEST(WindowTable, HoldsTheThreeWindowsInCreationOrder) {
  auto context = create_app_context();
  ASSERT_TRUE(context) << context.error();
  const auto& table = windows(*context.value());
  // Stops the test here on a wrong count, as the loop below indexes three entries.
  ASSERT_EQ(table.size(), 3u);

  struct Expected {
    std::string label, page, title;
    double width, height;
    Size min_size;
    bool visible, decorations, transparent, always_on_top, skip_taskbar, resizable, focus;
  };
  // The flags follow the order of the struct's last line. For the pet they read: hidden at first,
  // no decorations, transparent, always on top, not in the taskbar, not resizable, no focus.
  const Expected expected[] = {
      {"manager", "session.html?view=manager", "联机管理", 100, 100, std::nullopt,
       false, true, false, false, true, true, true},
      {"panel", "index.html?view=panel", "Nookling", 570, 770, Size{{500, 650}},
       true, true, false, false, false, true, true},
      {"pet", "pet.html?view=pet", "桌宠", 240, 250, std::nullopt,
       false, false, true, true, true, false, false},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& window = table[i];
    const auto& want = expected[i];
    // Names the window in each failure, since the comparisons below show just the values.
    SCOPED_TRACE(want.label);
    EXPECT_EQ(window.label, want.label);
    EXPECT_EQ(window.page, want.page);
    EXPECT_EQ(window.title, want.title);
    EXPECT_EQ(window.width, want.width);
    EXPECT_EQ(window.height, want.height);
    EXPECT_EQ(window.min_size, want.min_size);
    EXPECT_EQ(window.visible, want.visible);
    EXPECT_EQ(window.decorations, want.decorations);
    EXPECT_EQ(window.transparent, want.transparent);
    EXPECT_EQ(window.always_on_top, want.always_on_top);
    EXPECT_EQ(window.skip_taskbar, want.skip_taskbar);
    EXPECT_EQ(window.resizable, want.resizable);
    EXPECT_EQ(window.focus, want.focus);
  }
  // The panel's title is the product name itself.
  EXPECT_EQ(table[1].title, identity(*context.value()).product_name);
}

TEST(WindowTable, LabelPattern) {
  for (const std::string_view label : {"manager", "panel", "pet", "a-b_c:d/e", "X9"}) {
    EXPECT_TRUE(is_valid_window_label(label)) << label;
  }
  // Letters, digits and "-", "_", ":" and "/" pass above; an empty label, a space, an asterisk, a
  // dot or a non-ASCII letter does not.
  for (const std::string_view label : {"", "pet window", "pet*", "pét", "a.b"}) {
    EXPECT_FALSE(is_valid_window_label(label)) << label;
  }
}

}  // namespace
}  // namespace nookling::config

#pragma once
// The three windows the shell creates at start, in creation order: manager, panel, pet.
#include <array>
#include <string_view>
#include <vector>

#include "config/app_context.h"

namespace nookling::config {

inline constexpr std::string_view kManagerWindow = "manager";
inline constexpr std::string_view kPanelWindow = "panel";
inline constexpr std::string_view kPetWindow = "pet";

// The windows whose pages draw the animated figures: they hear `motion` and may ask
// `motion_state` whether their figures should move.
inline constexpr std::array<std::string_view, 2> kFigureWindows = {kPetWindow, kPanelWindow};

std::vector<WindowConfig> window_table(std::string_view product_name);

// A label the permission table can name: letters, digits, "-", "/", ":" and "_".
bool is_valid_window_label(std::string_view label);

}  // namespace nookling::config

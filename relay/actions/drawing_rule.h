#pragma once
// The hand drawing carried by a letter: strokes of the six pens on a 512 by 400 sheet.
#include <nlohmann/json.hpp>

namespace nookling::relay {

inline constexpr std::size_t kMaxStrokes = 100;
inline constexpr std::size_t kMaxStrokePoints = 1200;
inline constexpr std::size_t kMaxDrawingPoints = 5000;
inline constexpr std::size_t kMaxDrawingText = 160000;

bool is_valid_drawing(const nlohmann::json& drawing);

}  // namespace nookling::relay

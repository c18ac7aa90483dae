#pragma once
// The hand drawing carried by a letter: strokes of the table's pens and widths on its sheet
// (config/shared/drawing.json, which the panel's drawing board reads too).
#include <nlohmann/json.hpp>

#include "protocol/drawing_table.h"

namespace nookling::relay {

using protocol::kMaxDrawingPoints;
using protocol::kMaxDrawingText;
using protocol::kMaxStrokePoints;
using protocol::kMaxStrokes;

bool is_valid_drawing(const nlohmann::json& drawing);

}  // namespace nookling::relay

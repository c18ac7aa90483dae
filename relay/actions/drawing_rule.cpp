/*
 * Decides whether a JSON value is a drawing that a letter may carry. It walks from the outer
 * object through the strokes to the points, testing each value's type before reading it, and
 * returns false at the first broken rule. Counts are tested before the points they cover are
 * visited, and the whole drawing is serialised only once everything else has passed.
 */
#include "relay/actions/drawing_rule.h"

#include <cmath>

#include "relay/core/request_rules.h"

namespace nookling::relay {
namespace {

using protocol::kDrawingHeight;
using protocol::kDrawingWidth;
using protocol::kPens;
using protocol::kPenWidths;

bool within(const nlohmann::json& v, double max) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  return std::isfinite(d) && d >= 0 && d <= max;
}

}  // namespace

bool is_valid_drawing(const nlohmann::json& drawing) {
  if (!drawing.is_object() || !has_only(drawing, {"strokes"}) || !drawing.contains("strokes")) return false;
  const auto& strokes = drawing["strokes"];
  if (!strokes.is_array() || strokes.empty() || strokes.size() > kMaxStrokes) return false;
  std::size_t total = 0;
  for (const auto& stroke : strokes) {
    // With no other names allowed, a size of 3 means all three members are present, which the
    // lookups below depend on.
    if (!stroke.is_object() || !has_only(stroke, {"color", "width", "points"}) || stroke.size() != 3) return false;
    const auto& color = stroke["color"];
    const auto& width = stroke["width"];
    const auto& points = stroke["points"];
    if (!color.is_string()) return false;
    bool pen = false;
    for (auto p : kPens) pen = pen || color.get_ref<const std::string&>() == p;
    if (!pen || !width.is_number()) return false;
    bool known_width = false;
    for (double w : kPenWidths) known_width = known_width || width.get<double>() == w;
    if (!known_width) return false;
    if (!points.is_array() || points.empty() || points.size() > kMaxStrokePoints) return false;
    total += points.size();
    if (total > kMaxDrawingPoints) return false;
    for (const auto& point : points)
      if (!point.is_array() || point.size() != 2 || !within(point[0], kDrawingWidth) ||
          !within(point[1], kDrawingHeight)) return false;
  }
  // The point limits do not bound the text, since coordinates may have long fractions.
  return drawing.dump().size() <= kMaxDrawingText;
}

}  // namespace nookling::relay

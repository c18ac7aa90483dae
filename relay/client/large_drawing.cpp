#include "relay/client/large_drawing.h"

namespace nookling::relay {

nlohmann::json large_drawing() {
  // Five strokes of a thousand points with long fractions.
  nlohmann::json strokes = nlohmann::json::array();
  for (int s = 0; s < 5; ++s) {
    nlohmann::json points = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i) points.push_back({100 + i % 400 + 0.123456789, 50 + s * 60 + 0.987654321});
    strokes.push_back({{"color", "#db867e"}, {"width", 3}, {"points", points}});
  }
  return {{"strokes", strokes}};
}

}  // namespace nookling::relay

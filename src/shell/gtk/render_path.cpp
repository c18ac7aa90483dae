/*
 * Chooses CPU painting from two optional texts, compared in lower case: the environment's request
 * is read first, and the renderer counts only when that asks for nothing.
 */
#include "src/shell/gtk/render_path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace nookling::shell::gtk {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
  // char can hold.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool is_software_gl_renderer(std::string_view renderer) {
  constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  const std::string text = lower(renderer);
  // A substring match, as the driver name can come with versions: "llvmpipe (LLVM 15.0.6, 256
  // bits)" matches on its first word.
  return std::ranges::any_of(kSoftware, [&](std::string_view name) { return text.find(name) != std::string::npos; });
}

bool software_gl_requested(std::optional<std::string_view> libgl_always_software) {
  if (!libgl_always_software) return false;
  const std::string value = lower(*libgl_always_software);
  return value == "1" || value == "true" || value == "yes" || value == "y";
}

bool paint_on_cpu(std::optional<std::string_view> libgl_always_software, std::optional<std::string_view> renderer) {
  if (software_gl_requested(libgl_always_software)) return true;
  return !renderer || is_software_gl_renderer(*renderer);
}

}  // namespace nookling::shell::gtk

#pragma once
// Whether the web views paint on the CPU: decided once at start, from the GL renderer the
// display offers. Compositing through a software GL rasteriser costs several times what the
// CPU painter costs for the same page, so where GL is software WebKit's compositing goes off.
#include <optional>
#include <string_view>

namespace nookling::shell::gtk {

// True for Mesa's software rasterisers, by the GL_RENDERER text they report: "llvmpipe (LLVM
// 15.0.6, 256 bits)", "softpipe", "Software Rasterizer" (swrast).
bool is_software_gl_renderer(std::string_view renderer);

// True when LIBGL_ALWAYS_SOFTWARE asks Mesa for its software rasteriser, read as Mesa reads it:
// "1", "true", "yes" or "y" in any case; anything else (or unset) leaves the choice to Mesa.
bool software_gl_requested(std::optional<std::string_view> libgl_always_software);

// The decision: CPU painting when software GL is requested, when no GL is usable at all
// (`renderer` empty) or when the renderer is a software one.
bool paint_on_cpu(std::optional<std::string_view> libgl_always_software, std::optional<std::string_view> renderer);

}  // namespace nookling::shell::gtk

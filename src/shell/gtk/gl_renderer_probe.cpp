#include "src/shell/gtk/gl_renderer_probe.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace nookling::shell::gtk {

namespace {

// The EGL display of the connection GDK opened: X11 (also XWayland) or Wayland.
EGLDisplay egl_display_of(GdkDisplay* display) {
  // libepoxy resolves every EGL and GL entry point lazily; without libEGL the first call fails
  // inside epoxy, so ask it first whether EGL can be loaded at all.
  if (!epoxy_has_egl()) return EGL_NO_DISPLAY;
  if (GDK_IS_X11_DISPLAY(display)) {
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_KHR_platform_x11") ||
        epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_x11")) {
      return eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_KHR, xdisplay, nullptr);
    }
    return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(xdisplay));
  }
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(gdk_wayland_display_get_wl_display(display)));
  }
#endif
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

std::optional<std::string> renderer_of(EGLDisplay egl) {
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return std::nullopt;
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                      EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(egl, config_attributes, &config, 1, &count) || count < 1) return std::nullopt;
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) return std::nullopt;
  const EGLint surface_attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(egl, config, surface_attributes);
  std::optional<std::string> renderer;
  if (surface != EGL_NO_SURFACE && eglMakeCurrent(egl, surface, surface, context)) {
    if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = text;
    eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) eglDestroySurface(egl, surface);
  eglDestroyContext(egl, context);
  return renderer;
}

}  // namespace

std::optional<std::string> probe_gl_renderer(GdkDisplay* display) {
  EGLDisplay egl = egl_display_of(display);
  if (egl == EGL_NO_DISPLAY) return std::nullopt;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(egl, &major, &minor)) return std::nullopt;
  auto renderer = renderer_of(egl);
  // Nothing else has this display yet: no web view exists before the probe.
  eglTerminate(egl);
  eglReleaseThread();
  return renderer;
}

}  // namespace nookling::shell::gtk

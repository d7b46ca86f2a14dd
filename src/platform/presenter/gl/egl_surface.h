// An EGL window surface with an OpenGL ES 2 context current on it: on an X11 window, or on a
// Wayland surface through its wl_egl_window. Main thread only.
//
// The EGL display is left initialized when the surface goes: it belongs to the native display,
// which a toolkit on the same connection may use for EGL too, and terminating it would pull it
// from under them.
#pragma once

#include <EGL/egl.h>

#include <memory>
#include <string>

namespace platform::presenter::gl {

struct NativeWindow {
  enum class Kind { kX11, kWayland };
  Kind kind;
  void* display;         // Display* or wl_display*
  void* window;          // X11: the address of the Window id; Wayland: the wl_egl_window*
  unsigned long visual;  // X11: the window's visual id, which the config should share
  int depth;             // X11: the window's depth, which the config must have
};

class EglSurface {
 public:
  // Why Create gave no surface.
  enum class Refusal {
    kNone,
    kSoftware,  // the renderer is a software rasterizer and software was not asked for
    kFailed,    // no EGL, no config, no context or no surface
  };
  // Whether EGL on the display (Display* or wl_display*) can be had and, unless takeSoftware,
  // is not a software device: known before any window or context is made. kNone when it may
  // be worth a window; otherwise *detail says why not.
  static Refusal Screen(NativeWindow::Kind kind, void* display, bool takeSoftware,
                        std::string* detail);
  // The surface with its context current, or null with *refusal set. *detail receives the
  // renderer's name (GL_RENDERER), or what failed.
  static std::unique_ptr<EglSurface> Create(const NativeWindow& window, bool takeSoftware,
                                            Refusal* refusal, std::string* detail);
  ~EglSurface();
  EglSurface(const EglSurface&) = delete;
  EglSurface& operator=(const EglSurface&) = delete;

  // Makes the context current again (another may have been made current since); false when it
  // is lost.
  bool MakeCurrent();
  // Shows what was drawn; false, with the reason in *why, when the context or the window is lost.
  bool Swap(std::string* why);

 private:
  EglSurface(EGLDisplay display, EGLContext context, EGLSurface surface);
  EGLDisplay display_;
  EGLContext context_;
  EGLSurface surface_;
};

// The name of the last EGL error, for messages.
std::string EglError();

}  // namespace platform::presenter::gl

// An EGL window surface with an OpenGL ES 2 context current on it: on an X11 window, or on a
// Wayland surface through its wl_egl_window. Main thread only.
//
// The EGL display is left initialized when the surface goes: it belongs to the native display,
// which a toolkit on the same connection may use for EGL too, and terminating it would pull it
// from under them. Only a display on which nothing was made (GL declined or failing at the
// start) is terminated, so that a driver loaded only to be asked does not stay; GTK 3 makes no
// EGL context of its own for a window without a GL area.
#pragma once

#include <EGL/egl.h>

#include <array>
#include <memory>
#include <string>

#include "presenter/gl/gl_presenter.h"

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
  // EGL initialized on the native display (Display* or wl_display*) for a window of kind, or
  // EGL_NO_DISPLAY with *attempt saying why not. Unless takeSoftware, a machine whose EGL
  // devices say GL renders in software here is refused before any driver is loaded; where they
  // cannot say, the driver is loaded and its display's device asked, and one refused so is let
  // go of again.
  static EGLDisplay Open(NativeWindow::Kind kind, void* native, bool takeSoftware,
                         Attempt* attempt);
  // Lets go of a display Open gave that no surface uses: its driver is unloaded. Nothing of
  // ours on the display may live on.
  static void LetGo(EGLDisplay display);
  // The surface with its context current on a display Open gave; *attempt receives the
  // renderer's name (GL_RENDERER). Null with *attempt saying why not, the display let go of.
  static std::unique_ptr<EglSurface> Create(EGLDisplay display, const NativeWindow& window,
                                            bool takeSoftware, Attempt* attempt);
  ~EglSurface();
  EglSurface(const EglSurface&) = delete;
  EglSurface& operator=(const EglSurface&) = delete;

  // Makes the context current again (another may have been made current since); false when it
  // is lost.
  bool MakeCurrent();
  // Shows what was drawn; false, with the reason in *why, when the context or the window is lost.
  bool Swap(std::string* why);
  // The size of the buffer drawn into now, in device pels (a native window's new size may take
  // effect only with the buffer after the next swap); 0 x 0 when EGL cannot say.
  void DrawnSize(int* width, int* height) const;

 private:
  EglSurface(EGLDisplay display, EGLContext context, EGLSurface surface);
  EGLDisplay display_;
  EGLContext context_;
  EGLSurface surface_;
};

// What the picture asks of a config: 8 bits a primary, OpenGL ES 2, surfaces of surfaceType
// (EGL_WINDOW_BIT, EGL_PBUFFER_BIT); an attribute list for eglChooseConfig.
std::array<EGLint, 11> WantedConfig(EGLint surfaceType);

// An OpenGL ES 2 context on config, with OpenGL ES bound; EGL_NO_CONTEXT when none is made.
EGLContext CreateEs2Context(EGLDisplay display, EGLConfig config);

// The name of the last EGL error, for messages.
std::string EglError();

}  // namespace platform::presenter::gl

/*
 * Takes a native display to a window surface with an OpenGL ES 2 context current on it, in two
 * steps: Open gives an initialized display, then Create puts the surface on it. Both can turn
 * software rendering down, Open by the EGL devices and Create by the renderer's name, and a
 * refusal says why in attempt. When Create fails it has already let go of the display, so the
 * caller must not use that display again.
 */
#include "presenter/gl/egl_surface.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "presenter/gl/egl_device.h"

namespace platform::presenter::gl {
namespace {

// A config of 8 bits a primary for the window: on X11 the one whose visual is the window's, else
// one as deep as the window (a toolkit may pick a visual that no config names); an alpha channel
// only where nothing else fits, as the pels are opaque.
bool ChooseConfig(EGLDisplay display, const NativeWindow& window, EGLConfig* chosen) {
  const auto wanted = WantedConfig(EGL_WINDOW_BIT);
  EGLint count = 0;
  if (!eglChooseConfig(display, wanted.data(), nullptr, 0, &count) || count <= 0) return false;
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  if (!eglChooseConfig(display, wanted.data(), configs.data(), count, &count)) return false;
  int best = -1, bestScore = 0;
  for (int i = 0; i < count; ++i) {
    EGLint red = 0, green = 0, blue = 0, alpha = 0, visual = 0, size = 0;
    eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
    eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
    eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
    eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
    eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &visual);
    eglGetConfigAttrib(display, configs[i], EGL_BUFFER_SIZE, &size);
    // eglChooseConfig takes the wanted sizes as minimums, so deeper configs, such as 10 bits a
    // primary, come back too and are dropped here.
    if (red != 8 || green != 8 || blue != 8) continue;
    int score = alpha == 0 ? 1 : 0;
    // On X11 the window's visual scores 4 and its depth 2, with 1 more for no alpha: the right
    // visual with alpha (4) still beats an equally deep config without (3). On Wayland only the
    // alpha point counts.
    if (window.kind == NativeWindow::Kind::kX11) {
      if (static_cast<unsigned long>(visual) == window.visual) {
        score += 4;
      } else if (size == window.depth) {
        score += 2;
      } else {
        continue;
      }
    }
    // Only a higher score replaces the best, so among equals the first in EGL's own order stays.
    if (best < 0 || score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0) return false;
  *chosen = configs[static_cast<std::size_t>(best)];
  return true;
}

}  // namespace

// Five attribute and value pairs and the closing EGL_NONE make the eleven entries; a further pair
// needs the array size raised by two here and in the header.
std::array<EGLint, 11> WantedConfig(EGLint surfaceType) {
  return {EGL_SURFACE_TYPE,
          surfaceType,
          EGL_RENDERABLE_TYPE,
          EGL_OPENGL_ES2_BIT,
          EGL_RED_SIZE,
          8,
          EGL_GREEN_SIZE,
          8,
          EGL_BLUE_SIZE,
          8,
          EGL_NONE};
}

EGLContext CreateEs2Context(EGLDisplay display, EGLConfig config) {
  // eglCreateContext makes a context for the API bound on this thread, so OpenGL ES has to be
  // bound before.
  const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

std::string EglError() {
  // Reading the error also resets it to EGL_SUCCESS, so call this once, straight after the call
  // that failed and before any cleanup.
  const EGLint error = eglGetError();
  switch (error) {
    case EGL_SUCCESS:
      return "no EGL error";
    case EGL_NOT_INITIALIZED:
      return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
      return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
      return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
      return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
      return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
      return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
      return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
      return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
      return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
      return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
      return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
      return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
      return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
      return "EGL_CONTEXT_LOST";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "EGL error 0x%x", static_cast<unsigned>(error));
      return text;
    }
  }
}

EGLDisplay EglSurface::Open(NativeWindow::Kind kind, void* native, bool takeSoftware,
                            Attempt* attempt) {
  // This stands even when Open succeeds: kMade is set only at the end of Create.
  attempt->outcome = Attempt::Outcome::kFailed;
  if (!takeSoftware) {
    switch (QueryDevices()) {
      case DeviceVerdict::kNoEgl:
        attempt->detail = "no EGL";
        return EGL_NO_DISPLAY;
      case DeviceVerdict::kSoftware:
        attempt->outcome = Attempt::Outcome::kSoftware;
        attempt->detail = "every EGL device is the CPU (EGL_MESA_device_software)";
        return EGL_NO_DISPLAY;
      case DeviceVerdict::kHardware:
      case DeviceVerdict::kUnknown:
        break;  // the driver says which the display renders on
    }
  }
  const EGLenum platform =
      kind == NativeWindow::Kind::kX11 ? EGL_PLATFORM_X11_KHR : EGL_PLATFORM_WAYLAND_KHR;
  EGLDisplay display = eglGetPlatformDisplay(platform, native, nullptr);
  if (display == EGL_NO_DISPLAY) {
    attempt->detail = "no EGL display (" + EglError() + ")";
    return EGL_NO_DISPLAY;
  }
  if (!eglInitialize(display, nullptr, nullptr)) {
    // The message is built before LetGo, whose own EGL calls would replace the error.
    attempt->detail = "EGL does not initialize (" + EglError() + ")";
    LetGo(display);
    return EGL_NO_DISPLAY;
  }
  if (!takeSoftware && SoftwareDisplay(display)) {
    attempt->outcome = Attempt::Outcome::kSoftware;
    attempt->detail = "the display's EGL device is the CPU (EGL_MESA_device_software)";
    LetGo(display);
    return EGL_NO_DISPLAY;
  }
  return display;
}

void EglSurface::LetGo(EGLDisplay display) {
  // Nothing may stay current here: eglTerminate only marks a current context or surface for
  // deletion, and it would live on until released.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(display);
  eglReleaseThread();
}

std::unique_ptr<EglSurface> EglSurface::Create(EGLDisplay display, const NativeWindow& window,
                                               bool takeSoftware, Attempt* attempt) {
  attempt->outcome = Attempt::Outcome::kFailed;
  // This terminates the display, so a context or surface made on it has to be destroyed before the
  // call.
  auto fail = [&](std::string why) {
    attempt->detail = std::move(why);
    LetGo(display);
    return nullptr;
  };
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("no OpenGL ES (" + EglError() + ")");
  EGLConfig config = nullptr;
  if (!ChooseConfig(display, window, &config)) {
    return fail("no EGL config of 8 bits a primary for the window's visual");
  }
  EGLContext context = CreateEs2Context(display, config);
  if (context == EGL_NO_CONTEXT) return fail("no OpenGL ES 2 context (" + EglError() + ")");
  EGLSurface surface = eglCreatePlatformWindowSurface(display, config, window.window, nullptr);
  if (surface == EGL_NO_SURFACE) {
    // Built before eglDestroyContext, which would overwrite the error being reported.
    std::string why = "no EGL surface on the window (" + EglError() + ")";
    eglDestroyContext(display, context);
    return fail(std::move(why));
  }
  std::unique_ptr<EglSurface> made(new EglSurface(display, context, surface));
  if (!made->MakeCurrent()) {
    std::string why = "the context does not become current (" + EglError() + ")";
    // The destructor has to run while the display is still initialized, so it comes before fail.
    made.reset();
    return fail(std::move(why));
  }
  // Pacing is the presenter's: a swap never waits for the display's refresh.
  eglSwapInterval(display, 0);
  // glGetString needs a current context, so the renderer can be asked only after MakeCurrent. The
  // name is copied because the string belongs to the driver and is still needed once the context
  // is gone.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string name = renderer != nullptr ? renderer : "an unnamed renderer";
  // Set also when takeSoftware lets a CPU renderer through, so the caller can still tell.
  attempt->software = IsSoftwareRenderer(name);
  if (!takeSoftware && attempt->software) {
    made.reset();
    fail("the renderer is " + name);
    attempt->outcome = Attempt::Outcome::kSoftware;
    return nullptr;
  }
  attempt->outcome = Attempt::Outcome::kMade;
  attempt->detail = name;
  return made;
}

EglSurface::EglSurface(EGLDisplay display, EGLContext context, EGLSurface surface)
    : display_(display), context_(context), surface_(surface) {}

EglSurface::~EglSurface() {
  // Unbound first, since destroying a current surface or context only defers its end.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(display_, surface_);
  eglDestroyContext(display_, context_);
  eglReleaseThread();
}

bool EglSurface::MakeCurrent() {
  // Both are compared, as the context could be current on another surface. When both match, the
  // switch and the flush it implies are spared.
  if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == surface_) {
    return true;
  }
  return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

void EglSurface::DrawnSize(int* width, int* height) const {
  EGLint w = 0, h = 0;
  if (!eglQuerySurface(display_, surface_, EGL_WIDTH, &w) ||
      !eglQuerySurface(display_, surface_, EGL_HEIGHT, &h)) {
    // One query may have succeeded before the other failed; both sizes go back to 0 so that no
    // half-known size gets out.
    w = h = 0;
  }
  *width = w;
  *height = h;
}

bool EglSurface::Swap(std::string* why) {
  // The surface has to be current on this thread, so MakeCurrent comes before. On success *why is
  // left untouched.
  if (eglSwapBuffers(display_, surface_)) return true;
  *why = "the frame did not reach the window (" + EglError() + ")";
  return false;
}

}  // namespace platform::presenter::gl

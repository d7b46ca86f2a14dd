/*
 * Puts an OpenGL ES 2 context on a native window through EGL and shows the frames drawn with it.
 * Create passes Screen first, which can turn a software device away before any context exists;
 * then it picks a config, makes context and surface, makes them current and judges the renderer by
 * its name. Failed EGL steps become text through EglError, which has to run before another EGL
 * call replaces the error. An EglSurface owns its context and surface, but not the display.
 */
#include "presenter/gl/egl_surface.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "presenter/gl/presenter_choice.h"

namespace platform::presenter::gl {
namespace {

// Matches whole words of a space-separated list. A name that merely begins a longer one does not
// count: looking for EGL_EXT_device in EGL_EXT_device_query finds '_' after the match, and the
// search goes on one character further.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  }
  return false;
}

// Whether the display's device says it is the CPU (Mesa marks its software device so), known
// before any context starts a rasterizer's threads. False when the display cannot tell.
bool SoftwareDevice(EGLDisplay display) {
  // Asked without a display, this gives the client extensions, or null where EGL has none to tell;
  // HasExtension takes null as an empty list.
  if (!HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_query")) {
    return false;
  }
  auto queryDisplay = reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(
      eglGetProcAddress("eglQueryDisplayAttribEXT"));
  auto queryDevice = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLAttrib device = 0;
  if (queryDisplay == nullptr || queryDevice == nullptr ||
      !queryDisplay(display, EGL_DEVICE_EXT, &device) || device == 0) {
    return false;
  }
  return HasExtension(queryDevice(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS),
                      "EGL_MESA_device_software");
}

// A config of 8 bits a primary for the window: on X11 the one whose visual is the window's, else
// one as deep as the window (a toolkit may pick a visual that no config names); an alpha channel
// only where nothing else fits, as the pels are opaque.
bool ChooseConfig(EGLDisplay display, const NativeWindow& window, EGLConfig* chosen) {
  const EGLint wanted[] = {EGL_SURFACE_TYPE,
                           EGL_WINDOW_BIT,
                           EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_ES2_BIT,
                           EGL_RED_SIZE,
                           8,
                           EGL_GREEN_SIZE,
                           8,
                           EGL_BLUE_SIZE,
                           8,
                           EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0) return false;
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  // The second call sets count to the number of configs written, so the loop below stays within
  // what was filled.
  if (!eglChooseConfig(display, wanted, configs.data(), count, &count)) return false;
  // On X11 the window's visual scores 4 and its depth alone 2; having no alpha adds 1. So the
  // right visual with alpha (4) beats the right depth without it (3), and alpha decides only
  // between equals. Elsewhere alpha is the whole score, 0 or 1, which is why best, not bestScore,
  // tells whether anything was found.
  int best = -1, bestScore = 0;
  for (int i = 0; i < count; ++i) {
    EGLint red = 0, green = 0, blue = 0, alpha = 0, visual = 0, size = 0;
    eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
    eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
    eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
    eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
    eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &visual);
    eglGetConfigAttrib(display, configs[i], EGL_BUFFER_SIZE, &size);
    // The sizes asked of eglChooseConfig are minimums, so a config of 10 bits a primary gets this
    // far and is dropped here.
    if (red != 8 || green != 8 || blue != 8) continue;
    int score = alpha == 0 ? 1 : 0;
    if (window.kind == NativeWindow::Kind::kX11) {
      if (static_cast<unsigned long>(visual) == window.visual) {
        score += 4;
      } else if (size == window.depth) {
        score += 2;
      } else {
        // Neither visual nor depth fits the X11 window: no score could make this config usable.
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

// Reading the error also resets it: a second call straight after the first says "no EGL error".
// Call it once for each failure and keep the text.
std::string EglError() {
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

namespace {

// Initializing a display again is harmless, so Screen and Create can both come through here.
// Either failure ends as EGL_NO_DISPLAY with the reason in *detail; on success *detail is left
// alone.
EGLDisplay InitializedDisplay(NativeWindow::Kind kind, void* native, std::string* detail) {
  const EGLenum platform =
      kind == NativeWindow::Kind::kX11 ? EGL_PLATFORM_X11_KHR : EGL_PLATFORM_WAYLAND_KHR;
  EGLDisplay display = eglGetPlatformDisplay(platform, native, nullptr);
  if (display == EGL_NO_DISPLAY) {
    *detail = "no EGL display (" + EglError() + ")";
  } else if (!eglInitialize(display, nullptr, nullptr)) {
    *detail = "EGL does not initialize (" + EglError() + ")";
    display = EGL_NO_DISPLAY;
  }
  return display;
}

}  // namespace

EglSurface::Refusal EglSurface::Screen(NativeWindow::Kind kind, void* native, bool takeSoftware,
                                       std::string* detail) {
  EGLDisplay display = InitializedDisplay(kind, native, detail);
  if (display == EGL_NO_DISPLAY) return Refusal::kFailed;
  // With takeSoftware the device is not even asked about, as either answer would do.
  if (!takeSoftware && SoftwareDevice(display)) {
    *detail = "the EGL device is the CPU (EGL_MESA_device_software)";
    return Refusal::kSoftware;
  }
  return Refusal::kNone;
}

// Once screening has passed, *refusal stands at kFailed, so the early returns need not set it;
// only a software renderer or success overwrites it.
std::unique_ptr<EglSurface> EglSurface::Create(const NativeWindow& window, bool takeSoftware,
                                               Refusal* refusal, std::string* detail) {
  *refusal = Screen(window.kind, window.display, takeSoftware, detail);
  if (*refusal != Refusal::kNone) return nullptr;
  *refusal = Refusal::kFailed;
  // Returns a plain null pointer, so a failing step can report and leave in one statement.
  auto fail = [&](const char* what) {
    *detail = std::string(what) + " (" + EglError() + ")";
    return nullptr;
  };
  // The same native display gives the same EGL display, which Screen has already initialized.
  EGLDisplay display = InitializedDisplay(window.kind, window.display, detail);
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("no OpenGL ES");
  EGLConfig config = nullptr;
  if (!ChooseConfig(display, window, &config)) {
    *detail = "no EGL config of 8 bits a primary for the window's visual";
    return nullptr;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) return fail("no OpenGL ES 2 context");
  EGLSurface surface = eglCreatePlatformWindowSurface(display, config, window.window, nullptr);
  if (surface == EGL_NO_SURFACE) {
    // The message is built before the context is destroyed, since that call would replace the
    // error it reports.
    std::unique_ptr<EglSurface> failed = fail("no EGL surface on the window");
    eglDestroyContext(display, context);
    return failed;
  }
  // From here the object owns context and surface, and the early returns below destroy both
  // through it.
  std::unique_ptr<EglSurface> made(new EglSurface(display, context, surface));
  if (!made->MakeCurrent()) return fail("the context does not become current");
  // Pacing is the presenter's: a swap never waits for the display's refresh.
  eglSwapInterval(display, 0);
  // glGetString answers only with a context current, so the name cannot be had any earlier.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  *detail = renderer != nullptr ? renderer : "an unnamed renderer";
  // A second look at software: SoftwareDevice also says false when the display cannot tell, and
  // then the renderer's name decides.
  if (!takeSoftware && IsSoftwareRenderer(*detail)) {
    *detail = "the renderer is " + *detail;
    *refusal = Refusal::kSoftware;
    return nullptr;
  }
  *refusal = Refusal::kNone;
  return made;
}

EglSurface::EglSurface(EGLDisplay display, EGLContext context, EGLSurface surface)
    : display_(display), context_(context), surface_(surface) {}

EglSurface::~EglSurface() {
  // Unbound first, because EGL puts off destroying a context or surface for as long as it is
  // current.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(display_, surface_);
  eglDestroyContext(display_, context_);
  eglReleaseThread();
}

bool EglSurface::MakeCurrent() {
  // Skips the call when nothing has changed, as making a context current flushes the one before
  // it. The surface is compared too, since a context can be current on another one.
  if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == surface_) {
    return true;
  }
  return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

// *why is written only on failure, so a caller may pass a string that has to stay empty until
// then.
bool EglSurface::Swap(std::string* why) {
  if (eglSwapBuffers(display_, surface_)) return true;
  *why = "the frame did not reach the window (" + EglError() + ")";
  return false;
}

}  // namespace platform::presenter::gl

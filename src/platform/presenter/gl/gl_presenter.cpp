/*
 * Warms EGL up through one throwaway query.
 */
#include "presenter/gl/gl_presenter.h"

#include <EGL/egl.h>

namespace platform::presenter::gl {

void LoadVendors() {
  // Client extensions need no initialised display; the answer is dropped.
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
}

}  // namespace platform::presenter::gl

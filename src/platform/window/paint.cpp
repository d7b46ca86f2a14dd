// A window's device context, the paint bracket, invalidation, palette realization and the
// desktop's presentation space.
#include <memory>
#include <set>

#include "graphics/device_context.h"
#include "graphics/presentation_space.h"
#include "platform/graphics.h"
#include "window/window_table.h"

namespace {

// Spaces the paint bracket made because the caller gave none; WinEndPaint destroys them.
std::set<HPS>& bracketSpaces() {
  static auto& spaces = *new std::set<HPS>;
  return spaces;
}

HDC desktopDevice() {
  // Made at the first call, with the driver's capabilities of that moment, and then shared by
  // every desktop space.
  static const HDC device = platform::graphics::CreateDeviceContext(
      std::make_shared<platform::graphics::Surface>(), nullptr,
      platform::window::CurrentDriver().Capabilities());
  return device;
}

}  // namespace

using namespace platform::window;

HDC WinOpenWindowDC(HWND handle) {
  WindowEntry* window = Windows().Find(handle);
  if (window == nullptr || window->kind != Kind::Client) return NULLHANDLE;
  // A client has one device, made at first use; later calls return the same handle until
  // WinDestroyWindow destroys it.
  if (window->device == NULLHANDLE) {
    window->device = platform::graphics::CreateDeviceContext(
        window->pels->surface(), window->pels.get(), CurrentDriver().Capabilities());
  }
  return window->device;
}

HPS WinBeginPaint(HWND handle, HPS ps, RECTL* updateRect) {
  WindowEntry* window = Windows().Find(handle);
  if (window == nullptr) return NULLHANDLE;
  // Cleared before the program draws, so an invalidation during painting sets it again and brings
  // another WM_PAINT. Left set, the loop would hand out WM_PAINT without end.
  window->invalid = false;
  if (updateRect != nullptr) *updateRect = RECTL{0, 0, window->width, window->height};
  if (ps != NULLHANDLE) return ps;
  SIZEL page{0, 0};
  HPS made = GpiCreatePS(1, WinOpenWindowDC(handle), &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  if (made != NULLHANDLE) bracketSpaces().insert(made);
  return made;
}

BOOL WinEndPaint(HPS ps) {
  // A space the caller passed to WinBeginPaint is not in the set, so erase gives 0 and the space
  // lives on.
  if (bracketSpaces().erase(ps) != 0) GpiDestroyPS(ps);
  return TRUE;
}

BOOL WinInvalidateRect(HWND handle, RECTL* /*rect*/, BOOL /*includeChildren*/) {
  WindowEntry* window = Windows().Find(handle);
  if (window == nullptr) return FALSE;
  // Only whole windows are tracked: a part invalidated repaints all, which is always correct.
  window->invalid = true;
  return TRUE;
}

LONG WinRealizePalette(HWND handle, HPS ps, ULONG* /*count*/) {
  WindowEntry* window = Windows().Find(handle);
  if (window == nullptr || window->kind != Kind::Client) return 0;
  HPAL palette = platform::graphics::SelectedPalette(ps);
  // With no palette selected in the space nothing is realized and the answer is 0.
  return palette != NULLHANDLE ? window->pels->Realize(palette) : 0;
}

HPS WinGetPS(HWND handle) {
  SIZEL page{0, 0};
  // Spaces of one client share its device, but each call makes a new space, which WinReleasePS
  // must destroy.
  HDC device = handle == HWND_DESKTOP ? desktopDevice() : WinOpenWindowDC(handle);
  return GpiCreatePS(1, device, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
}

BOOL WinReleasePS(HPS ps) {
  return GpiDestroyPS(ps);
}

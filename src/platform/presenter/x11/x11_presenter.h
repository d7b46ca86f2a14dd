// Presenting on X11 without a toolkit's paint cycle: the client's colours are expanded into a
// shared-memory image and put straight onto an X window. The GTK frame uses it for its drawing
// area's own X window (skipping the per-frame double buffer, the cairo context and the frame
// clock, which together cost as much CPU as the expansion itself); the display hack uses it for
// a window someone else owns.
//
// Plain Xlib. X errors about the window (it may be destroyed under us) go to whatever error
// handler the process has installed; only the attach of the shared memory is checked here.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "presenter/presenter.h"

namespace platform::presenter {

// Whether a window with these attributes can show the client's pels: one that can be drawn in,
// 24 or 32 bits deep, taking 0x00RRGGBB words.
bool X11WindowTakesPels(const XWindowAttributes& attributes);
// Whether the server has the shared-memory extension that the presenter needs.
bool X11HasSharedMemory(Display* display);
// A presenter for the window; null when the server has no shared-memory extension. It fails
// (Presenter::Fail) when the window's visual does not take 0x00RRGGBB words or the server
// cannot attach shared memory; the caller then shows the client some other way or not at all.
// Memory for an image of a new size that cannot be had is no failure: the window shows blank at
// that size (said once on stderr) and the next size tries again.
std::unique_ptr<Presenter> MakeX11Presenter(Display* display, Window window, PixelSource& client);

}  // namespace platform::presenter

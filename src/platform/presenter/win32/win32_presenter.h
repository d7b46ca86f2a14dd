// The Win32 presenter: every pel of the client expanded once into a 32-bit top-down DIB
// section and blitted 1:1 onto the window (presenter/presenter.h says what it keeps).
#pragma once

#include <memory>

#include "presenter/presenter.h"

namespace platform::presenter {

// window: the HWND whose client shows the pels.
std::unique_ptr<Presenter> MakeDibPresenter(void* window, PixelSource& client);

}  // namespace platform::presenter

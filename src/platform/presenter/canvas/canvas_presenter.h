// The page's 2D canvas: each picture expanded into memory as the canvas keeps pels (bytes R, G,
// B, A) and handed over with putImageData, which copies it and shows it 1:1.
#pragma once

#include <memory>

#include "presenter/presenter.h"

namespace platform::presenter::canvas {

// Null when the page's canvas gives no 2D context.
std::unique_ptr<Presenter> MakeCanvasPresenter(PixelSource& source);

}  // namespace platform::presenter::canvas

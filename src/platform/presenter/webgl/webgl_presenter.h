// The page's canvas through WebGL: the client's indices a one-byte texture, uploaded only when a
// drawing pass changed them, and the 256 colours a 256x1 texture uploaded each picture; one quad,
// sampled nearest, looks each pel up in a shader, exact to the pel. A tick then costs the page 1
// KiB of upload instead of every pel.
#pragma once

#include <memory>

#include "presenter/presenter.h"

namespace platform::presenter::webgl {

// Null, with why in *attempt, when the page gives no WebGL or (unless attempt->takeSoftware) its
// renderer is a software rasterizer, which would cost more than the 2D canvas.
std::unique_ptr<Presenter> MakeWebGlPresenter(PixelSource& source, Attempt* attempt);

}  // namespace platform::presenter::webgl

// Which presenter shows the page's canvas.
#pragma once

#include <memory>

#include "presenter/presenter.h"

namespace platform::presenter {

// Null when the page can show no picture at all.
std::unique_ptr<Presenter> ChooseWebPresenter(PixelSource& source);

}  // namespace platform::presenter

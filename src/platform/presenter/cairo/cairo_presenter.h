// Presenting through the toolkit's own paint cycle: where no presenter of our own
// works, the client's colours are expanded into a cairo image that the drawing area paints. It
// draws whenever the toolkit asks, at the area's size: pels beyond the client show its blank
// colour.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "presenter/presenter.h"

namespace platform::presenter {

// Paints area's "draw" signal while it lives, after the handlers connected before it: a
// handler that returns TRUE there (after Presenter::ContentsLost of another presenter) keeps it
// out.
std::unique_ptr<Presenter> MakeCairoPresenter(GtkWidget* area, PixelSource& client);

}  // namespace platform::presenter

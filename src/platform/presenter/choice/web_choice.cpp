#include "presenter/choice/web_choice.h"

#include "presenter/canvas/canvas_presenter.h"

namespace platform::presenter {

std::unique_ptr<Presenter> ChooseWebPresenter(PixelSource& source) {
  return canvas::MakeCanvasPresenter(source);
}

}  // namespace platform::presenter

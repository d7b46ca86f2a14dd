// A GL presenter that gives way: until its GL fails it is the one presenting; then the one its
// GiveWay makes takes over, fitted and hidden as the GL one was, and presents at once.
#pragma once

#include <functional>
#include <memory>

#include "presenter/presenter.h"

namespace platform::presenter {

// What makes the presenter that takes over when GL fails (null: none can).
using GiveWay = std::function<std::unique_ptr<Presenter>()>;

namespace gl {

std::unique_ptr<Presenter> GivingWay(std::unique_ptr<Presenter> gl, GiveWay giveWay);

}  // namespace gl
}  // namespace platform::presenter

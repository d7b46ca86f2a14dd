// A presenter with a fall-back: until the first one fails it presents; then the one the maker
// makes takes over, fitted and hidden as the first was, and presents at once. The first one said
// why it failed; this says nothing.
#pragma once

#include <functional>
#include <memory>

#include "presenter/presenter.h"

namespace platform::presenter {

// Makes a presenter for the window, or null when it cannot be had.
using PresenterMaker = std::function<std::unique_ptr<Presenter>()>;

// Failed() only once the first failed and the fall-back cannot be had, or failed too.
std::unique_ptr<Presenter> WithFallback(std::unique_ptr<Presenter> first,
                                        PresenterMaker makeFallback);

}  // namespace platform::presenter

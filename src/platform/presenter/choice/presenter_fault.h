// Faults put into the walk by hand, for the tests that show the next presenter taking over on a
// real display: HUEWHIRL_PRESENTER_FAULT=NAME:start makes the candidate NAME fail to start,
// NAME:N makes it fail (Presenter::Fail) at its Nth picture; several go comma-separated
// ("gl:start,shm:2"). Nothing else sets it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "presenter/presenter.h"

namespace platform::presenter {

struct PresenterFault {
  std::string name;
  int atPicture = 0;  // 0: it does not start
};

// The faults value asks for; those it cannot read are left out, each said on stderr.
std::vector<PresenterFault> ParsePresenterFaults(const char* value);

// Presents through inner until its atPicture-th Present, where it fails as a presenter does.
std::unique_ptr<Presenter> FailingAtPicture(std::unique_ptr<Presenter> inner, int atPicture);

}  // namespace platform::presenter

// Which presenter shows a window's pels, and which takes over when it fails: each display system
// lists its presenters best first, and one walker, here, takes the first of the list that starts
// and moves on to the next whenever the one presenting fails. The fall-back exists here alone;
// the drivers only hand their list over and talk to what comes back as to any presenter.
//
// The rules of the walk, for every list:
// - HUEWHIRL_PRESENTER=auto (or unset) starts at the list's first; =NAME starts at the first
//   named NAME (skipping those before it) and asks it by name: it then takes a software
//   renderer too (Attempt::takeSoftware), and its failure to start is said on stderr. Left to
//   choose, a failure to start is said only where it is news (Attempt::hardware).
// - A maker that declines or fails is passed over; the next is made. A presenter that fails
//   once it presents (Presenter::Fail) is destroyed when the call it failed in returns (or, when
//   it failed in a listener of its own, at the next call), and the next one starts, fitted and
//   hidden as the first was, and presents at once. A failure of a candidate whose failures are
//   news (GL) is said on stderr, naming the one that takes over.
// - The debug log (G_MESSAGES_DEBUG=Huewhirl) gets one line a presenter taken, saying why the
//   ones before it were passed over: "presenter: NAME (auto: why...)".
// - When none is left, what comes back shows nothing, and noneLeft is called, once.
//
// A new display system adds its list as presenter/choice/<system>_choice.{h,cpp}: a function
// that returns its PresenterList (one Candidate a presenter, each binding its maker from
// presenter/<kind>/ to the system's window), best first; its presenters live in
// presenter/<kind>/ (presenter.h says what each keeps), and its driver hands the list, plus
// anything only that driver has (the toolkit's own drawing, last), to TakeFirstThatStarts. It adds
// no fall-back of its own and never asks a presenter whether it failed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presenter/choice/presenter_fault.h"
#include "presenter/presenter.h"

namespace platform::presenter {

struct Candidate {
  const char* name;  // as HUEWHIRL_PRESENTER and the debug log say it: "gl", "shm", "cairo"
  const char* what;  // as a line on stderr says it: "GL", "shared memory"
  bool failureIsNews = false;  // its failure once it presents is said on stderr
  // Makes the presenter, or null with *attempt saying why not.
  std::function<std::unique_ptr<Presenter>(Attempt* attempt)> make;
};

using PresenterList = std::vector<Candidate>;

// How a walk is asked to go.
struct WalkOrder {
  std::string startAt;  // the first candidate's name to try; empty: the list's first
  std::string why;      // for the debug log: "auto", "HUEWHIRL_PRESENTER=gl"
  std::vector<PresenterFault> faults;
};

// What HUEWHIRL_PRESENTER (presenter_choice.h) and HUEWHIRL_PRESENTER_FAULT ask for.
WalkOrder WalkOrderFromEnvironment();

// The walker over list: a presenter that always exists, presenting through the first candidate
// that starts, then the next whenever one fails.
std::unique_ptr<Presenter> TakeFirstThatStarts(PresenterList list, WalkOrder order,
                                               std::function<void()> noneLeft = {});
// The same, walked as the environment asks.
std::unique_ptr<Presenter> TakeFirstThatStarts(PresenterList list,
                                               std::function<void()> noneLeft = {});

}  // namespace platform::presenter

/*
 * Prints recorded drawing calls as text and logs them, handing each to an optional callback before
 * storing it.
 */
#include "host/call_recorder.h"

// RecordCalls lives with the presentation spaces, whose state it changes.

namespace platform::host {

std::ostream& operator<<(std::ostream& out, const RecordedCall& call) {
  switch (call.op) {
    case GpiOp::SetColor:
      return out << "SetColor(" << call.x << ")";
    case GpiOp::SelectPalette:
      return out << "SelectPalette(" << call.x << ")";
    case GpiOp::Move:
      out << "Move";
      break;
    case GpiOp::Line:
      out << "Line";
      break;
    case GpiOp::Box:
      out << "Box";
      break;
  }
  // Move, Line and Box end here: a Line to x 3, y 4 prints "Line(3, 4)".
  return out << "(" << call.x << ", " << call.y << ")";
}

void CallLog::Append(const RecordedCall& call) {
  // Called without the lock, so the callback may itself use Calls().
  if (onCall_) onCall_(call);
  std::lock_guard lock(mutex_);
  calls_.push_back(call);
}

std::vector<RecordedCall> CallLog::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace platform::host

/*
 * Prints recorded drawing calls as text and keeps them in a log that one thread may fill while
 * another takes a copy.
 */
#include "harness/call_recorder.h"

namespace platform::harness {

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
  return out << "(" << call.x << ", " << call.y << ")";
}

void CallLog::Called(GpiOp op, LONG x, LONG y) {
  const RecordedCall call{op, x, y};
  // Runs before mutex_ is taken, so the callback may read Calls() without a deadlock; the log it
  // sees still lacks this call.
  if (onCall_) onCall_(call);
  std::lock_guard lock(mutex_);
  calls_.push_back(call);
}

std::vector<RecordedCall> CallLog::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool RecordCalls(HPS ps, CallLog* log) {
  return graphics::ObserveCalls(ps, log);
}

}  // namespace platform::harness

// Recording the drawing calls made on a presentation space, for tests and tools that check what
// the program asked for rather than the pels it got.
#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

#include "graphics/presentation_space.h"
#include "platform/types.h"

namespace platform::harness {

using graphics::GpiOp;

// SetColor: x is the index; SelectPalette: x is the palette handle; Move, Line and Box: the point.
struct RecordedCall {
  GpiOp op;
  LONG x;
  LONG y;

  friend bool operator==(const RecordedCall&, const RecordedCall&) = default;
};

std::ostream& operator<<(std::ostream& out, const RecordedCall& call);

// Calls in the order they were made, from any thread.
class CallLog final : public graphics::CallObserver {
 public:
  // onCall runs on the calling thread before the call takes effect, with the presentation space
  // locked: it must not call into that space.
  using Observer = std::function<void(const RecordedCall&)>;

  CallLog() = default;
  explicit CallLog(Observer onCall) : onCall_(std::move(onCall)) {}
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  void Called(GpiOp op, LONG x, LONG y) override;
  std::vector<RecordedCall> Calls() const;

 private:
  Observer onCall_;
  mutable std::mutex mutex_;
  std::vector<RecordedCall> calls_;
};

// From now on every GpiSetColor, GpiMove, GpiLine, GpiBox and GpiSelectPalette that reaches the
// space is appended to log before its effect; nullptr stops recording. The log must outlive the
// recording or the space. False when ps names no live space.
bool RecordCalls(HPS ps, CallLog* log);

}  // namespace platform::harness

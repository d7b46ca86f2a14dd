// Presentation spaces: what the window layer and the readback need beyond the public calls.
#pragma once

#include "platform/types.h"

namespace platform::graphics {

// Buffered drawing reaches the surface at the drawing thread's next sync point; this makes it
// reach it now.
void FlushPresentationSpace(HPS ps);
// The palette selected into the space, or NULLHANDLE.
HPAL SelectedPalette(HPS ps);

// The same for every presentation space drawing on the device.
void FlushDevice(HDC device);

enum class GpiOp : BYTE { SetColor, Move, Line, Box, SelectPalette };

// Hears the drawing calls made on a space, for hosts that check what was asked for rather than
// the pels it gave. SetColor: x is the index; SelectPalette: x is the palette handle; Move, Line
// and Box: the point.
class CallObserver {
 public:
  // On the calling thread, before the call takes effect, with the space locked: it must not
  // call into that space.
  virtual void Called(GpiOp op, LONG x, LONG y) = 0;

 protected:
  ~CallObserver() = default;
};

// From now on every GpiSetColor, GpiMove, GpiLine, GpiBox and GpiSelectPalette that reaches the
// space is told to observer; nullptr stops it. The observer must outlive the observing or the
// space. False when ps names no live space.
bool ObserveCalls(HPS ps, CallObserver* observer);

}  // namespace platform::graphics

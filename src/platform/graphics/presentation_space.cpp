#include "graphics/presentation_space.h"

#include <memory>
#include <new>

#include "common/handle_table.h"
#include "graphics/device_context.h"
#include "graphics/palette.h"
#include "graphics/raster.h"
#include "kernel/sync_point.h"
#include "platform/graphics.h"

namespace platform::graphics {
namespace {

// A pass is buffered whole so that it can be rasterized band by band; beyond this many boxes the
// buffer is drained early to bound its memory.
constexpr std::size_t kMaxBufferedBoxes = std::size_t{1} << 20;

struct SpaceFields {
  HDC device = NULLHANDLE;
  std::shared_ptr<Surface> surface;
  HPAL palette = NULLHANDLE;
  BYTE color = 0;
  POINTL position{0, 0};
  DisplayList pending;
  CallObserver* observer = nullptr;
};

using PresentationSpace = Handled<SpaceFields, NoSlotExtras>;

HandleTable<SpaceFields, 64>& spaces() {
  static auto& table = *new HandleTable<SpaceFields, 64>;
  return table;
}

// Called with the space locked.
void Drain(PresentationSpace& ps) {
  if (ps.pending.empty()) return;
  if (ps.surface) {
    std::lock_guard surface_lock(ps.surface->mutex);
    Rasterize(ps.pending.boxes(), ps.surface->pels.data(), ps.surface->width, ps.surface->height);
    ++ps.surface->generation;
  }
  ps.pending.clear();
  NotifyDrawn(ps.device);
}

// Works from the handle, not a pointer: if the space has been destroyed meanwhile, the lookup
// finds nothing and nothing is painted.
void FlushAtSyncPoint(LHANDLE handle) {
  FlushPresentationSpace(handle);
}

// Called with the space locked. A space nobody records pays one well-predicted branch.
void RecordCall(PresentationSpace& ps, GpiOp op, LONG x, LONG y = 0) {
  if (ps.observer != nullptr) [[unlikely]] {
    ps.observer->Called(op, x, y);
  }
}

// When memory for the buffer runs out, what is buffered is painted first, and the emptied buffer
// keeps its room; a buffer that has none gets the box painted at once. Either way every pel ends
// as if the whole pass had been buffered.
[[gnu::noinline, gnu::cold]] void BufferWithoutMemory(PresentationSpace& ps, const Box& box) {
  Drain(ps);
  try {
    ps.pending.Add(box);
    return;
  } catch (const std::bad_alloc&) {
  }
  if (ps.surface) {
    std::lock_guard surface_lock(ps.surface->mutex);
    Rasterize({&box, 1}, ps.surface->pels.data(), ps.surface->width, ps.surface->height);
  }
  NotifyDrawn(ps.device);
}

// Buffers a box of the space's drawing.
inline void Buffer(PresentationSpace& ps, const Box& box) {
  try {
    ps.pending.Add(box);
  } catch (const std::bad_alloc&) {
    BufferWithoutMemory(ps, box);
  }
}

// Runs one drawing call on the space: the observer hears it, and the caller's add() buffers it.
template <typename Add>
bool Draw(HPS handle, GpiOp op, POINTL point, Add&& add) {
  bool first;
  {
    std::unique_lock<std::mutex> lock;
    PresentationSpace* ps = spaces().Lock(handle, lock);
    if (ps == nullptr) return false;
    RecordCall(*ps, op, point.x, point.y);
    // Read before add() buffers anything: only a call that finds the buffer empty schedules a
    // flush, and later calls of the pass rely on it. After an early Drain the next call schedules
    // another, which at worst finds nothing to paint.
    first = ps->pending.empty();
    add(*ps);
    if (ps->pending.size() >= kMaxBufferedBoxes) Drain(*ps);
  }
  if (first) kernel::DeferUntilSyncPoint(FlushAtSyncPoint, handle);
  return true;
}

// Out-of-range values become the window colour and are not truncated: a bare cast would turn 300
// into 44.
BYTE ColorIndex(LONG index) {
  return index >= 0 && index < static_cast<LONG>(kWindowColorIndex) ? static_cast<BYTE>(index)
                                                                    : kWindowColorIndex;
}

}  // namespace

void FlushPresentationSpace(HPS handle) {
  std::unique_lock<std::mutex> lock;
  if (PresentationSpace* ps = spaces().Lock(handle, lock)) Drain(*ps);
}

HPAL SelectedPalette(HPS handle) {
  std::unique_lock<std::mutex> lock;
  PresentationSpace* ps = spaces().Lock(handle, lock);
  return ps != nullptr ? ps->palette : NULLHANDLE;
}

void FlushDevice(HDC device) {
  spaces().ForEach([&](PresentationSpace& ps) {
    if (ps.device == device) Drain(ps);
  });
}

}  // namespace platform::graphics

using namespace platform::graphics;

HPS GpiCreatePS(HAB /*anchor*/, HDC device, SIZEL* /*pageSize*/, ULONG options) {
  if ((options & PU_PELS) == 0) return NULLHANDLE;
  std::shared_ptr<Surface> surface = DeviceSurface(device);
  if (!surface) return NULLHANDLE;
  SpaceFields fields;
  fields.device = device;
  fields.surface = std::move(surface);
  return spaces().Create(std::move(fields));
}

BOOL GpiDestroyPS(HPS handle) {
  std::unique_lock<std::mutex> lock;
  PresentationSpace* ps = spaces().Lock(handle, lock);
  if (ps == nullptr) return FALSE;
  Drain(*ps);
  if (ps->palette != NULLHANDLE) SetDevicePalette(ps->device, NULLHANDLE);
  spaces().Destroy(*ps);
  return TRUE;
}

HDC GpiQueryDevice(HPS handle) {
  std::unique_lock<std::mutex> lock;
  PresentationSpace* ps = spaces().Lock(handle, lock);
  return ps != nullptr ? ps->device : NULLHANDLE;
}

BOOL GpiSetColor(HPS handle, LONG index) {
  std::unique_lock<std::mutex> lock;
  PresentationSpace* ps = spaces().Lock(handle, lock);
  if (ps == nullptr) return FALSE;
  RecordCall(*ps, GpiOp::SetColor, index);
  ps->color = ColorIndex(index);
  return TRUE;
}

BOOL GpiMove(HPS handle, POINTL* point) {
  if (point == nullptr) return FALSE;
  std::unique_lock<std::mutex> lock;
  PresentationSpace* ps = spaces().Lock(handle, lock);
  if (ps == nullptr) return FALSE;
  RecordCall(*ps, GpiOp::Move, point->x, point->y);
  ps->position = *point;
  return TRUE;
}

LONG GpiLine(HPS handle, POINTL* point) {
  if (point == nullptr) return GPI_ERROR;
  return Draw(handle, GpiOp::Line, *point,
              [&](PresentationSpace& ps) {
                // From (0,0) to (4,2) this buffers three boxes: (0,0)-(1,0), (2,1)-(3,1) and the
                // single pel (4,2). The position then moves to the end point, where the next line
                // starts.
                LineBoxes(ps.position, *point, ps.color, [&](const Box& box) { Buffer(ps, box); });
                ps.position = *point;
              })
             ? GPI_OK
             : GPI_ERROR;
}

LONG GpiBox(HPS handle, LONG control, POINTL* corner, LONG horizontalRound, LONG verticalRound) {
  if (corner == nullptr || control != DRO_FILL || horizontalRound != 0 || verticalRound != 0) {
    return GPI_ERROR;
  }
  // The current position is the opposite corner and stays where it is: from (2,3) with corner
  // (5,1), columns 2 to 5 and rows 1 to 3 are filled.
  return Draw(handle, GpiOp::Box, *corner,
              [&](PresentationSpace& ps) { Buffer(ps, BoxOf(ps.position, *corner, ps.color)); })
             ? GPI_OK
             : GPI_ERROR;
}

HPAL GpiSelectPalette(HPS handle, HPAL palette) {
  // Checked before the space is locked, so the palette's mutex is never taken here while the
  // space's is held. NULLHANDLE skips the check and deselects.
  if (palette != NULLHANDLE && !PaletteExists(palette)) return PAL_ERROR;
  std::unique_lock<std::mutex> lock;
  PresentationSpace* ps = spaces().Lock(handle, lock);
  if (ps == nullptr) return PAL_ERROR;
  RecordCall(*ps, GpiOp::SelectPalette, static_cast<LONG>(palette));
  HPAL previous = ps->palette;
  // Buffered boxes need no flush first: they hold colour indices, which do not depend on the
  // palette.
  ps->palette = palette;
  SetDevicePalette(ps->device, palette);
  return previous;
}

bool platform::graphics::ObserveCalls(HPS handle, CallObserver* observer) {
  std::unique_lock<std::mutex> lock;
  PresentationSpace* ps = spaces().Lock(handle, lock);
  if (ps == nullptr) return false;
  // RecordCall reads the pointer under the same mutex, so this waits for a call in progress, and
  // once it returns the previous observer hears nothing more from this space.
  ps->observer = observer;
  return true;
}

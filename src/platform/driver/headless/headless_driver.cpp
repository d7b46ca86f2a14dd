/*
 * Keeps the frames, message boxes and queued events of a pretend display in memory, all under
 * mutex_. The host's calls change a frame's record and queue an event; WaitForEvents, on the
 * program's side, takes the whole queue at once and hands it to the sink after unlocking. Pels go
 * the other way: Present copies the client into its frame's slot, and ReadClient and ReadScreen
 * read that copy, while ViewClient reads the client itself. Nothing calls a client with mutex_
 * held, because the client's own locks come before it.
 */
#include "driver/headless/headless_driver.h"

#include <algorithm>

#include "platform/graphics.h"
#include "platform/window.h"

namespace platform::driver {
namespace {

constexpr ULONG kDesktopRgb = 0x3A6EA5;
constexpr ULONG kBorderRgb = 0xC0C0C0;
constexpr ULONG kTitleRgb = 0x000080;

// x and y are the frame's bottom-left corner, and y grows upwards. A 640 x 480 client gives a
// frame of 648 x 508: 4 pels of border on each side, and 20 more of title bar in the height.
RECTL FrameAround(LONG x, LONG y, LONG clientWidth, LONG clientHeight) {
  return RECTL{x, y, x + clientWidth + 2 * HeadlessDriver::kBorder,
               y + clientHeight + 2 * HeadlessDriver::kBorder + HeadlessDriver::kTitleBar};
}

}  // namespace

// Holds nothing but the frame's handle, by which the driver finds the slot anew at each call.
// Destroying the view removes the slot, so the driver must outlive its views.
class HeadlessDriver::View final : public FrameView {
 public:
  View(HeadlessDriver& driver, HWND frame) : driver_(driver), frame_(frame) {}
  ~View() override { driver_.ForgetFrame(frame_); }
  void Present() override { driver_.Present(frame_); }
  void FrameCommand(USHORT command) override { driver_.FrameCommand(frame_, command); }
  void ClientPelsFailed(LONG width, LONG height) override {
    driver_.ClientPelsFailed(frame_, width, height);
  }

 private:
  HeadlessDriver& driver_;
  HWND frame_;
};

HeadlessDriver::HeadlessDriver(HeadlessOptions options, WaitHooks hooks)
    : options_(options), hooks_(std::move(hooks)) {}

LONG HeadlessDriver::Capabilities() {
  return options_.paletteManager ? CAPS_PALETTE_MANAGER : 0;
}

std::unique_ptr<FrameView> HeadlessDriver::CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                                       LONG* clientHeight) {
  // The whole frame has to fit on the screen: at 1024 x 768 a client gets at most 1016 x 740. With
  // the default options the frame is then 508 high, so its bottom lies at 768 - 32 - 508 = 228 and
  // its top at 736, 32 below the screen's top.
  const LONG width = std::min(options_.clientWidth, options_.screenWidth - 2 * kBorder);
  const LONG height =
      std::min(options_.clientHeight, options_.screenHeight - 2 * kBorder - kTitleBar);
  Slot slot{};
  slot.record.handle = spec.frame;
  slot.record.title = spec.title;
  slot.record.createFlags = spec.createFlags;
  // The shell cascades new frames from the top-left corner of the screen.
  slot.record.rect = FrameAround(
      32, options_.screenHeight - 32 - (height + 2 * kBorder + kTitleBar), width, height);
  slot.source = spec.client;
  slot.kept = spec.kept;
  slot.restoreRect = slot.record.rect;
  {
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(slot));
  }
  *clientWidth = width;
  *clientHeight = height;
  return std::make_unique<View>(*this, spec.frame);
}

void HeadlessDriver::OpenMessageBox(ULONG box, HWND owner, const std::string& text,
                                    const std::string& caption) {
  std::lock_guard lock(mutex_);
  boxes_.push_back(MessageBox{box, owner, text, caption, true});
}

// The box stays in the list, marked closed, so the host can still read it. Unlike AnswerMessageBox
// this queues no event, as the program itself took the box away.
void HeadlessDriver::DismissMessageBox(ULONG box) {
  std::lock_guard lock(mutex_);
  for (MessageBox& open : boxes_) {
    if (open.box == box) open.open = false;
  }
}

void HeadlessDriver::WaitForEvents(EventSink& sink) {
  std::deque<Event> due;
  {
    std::unique_lock lock(mutex_);
    // Keep the menu the host reads up to date while the program cannot change it.
    for (Slot& slot : frames_) slot.record.systemMenu = sink.SystemMenu(slot.record.handle);
    // A Wake or an event that came before this call must not be lost: either one makes the wait be
    // skipped.
    if (events_.empty() && !woken_) {
      // Set before the hook and the wait; whoever ends the wait clears it. The predicate tests
      // this flag, so a spurious wake-up of the condition variable goes back to waiting.
      waiting_ = true;
      if (hooks_.waiting) hooks_.waiting();
      wake_.wait(lock, [&] { return !waiting_; });  // the waker made us busy again
    }
    woken_ = false;
    // Taken out under the lock and delivered without it, since a handler may lead back to Present
    // or FrameCommand, which lock mutex_ themselves. What is queued meanwhile waits for the next
    // call.
    due.swap(events_);
  }
  for (const Event& event : due) {
    switch (event.kind) {
      case Event::Resize:
        sink.ClientResized(event.frame, event.width, event.height);
        break;
      case Event::Menu:
        sink.MenuChosen(event.frame, static_cast<USHORT>(event.value));
        break;
      case Event::BoxClosed:
        sink.MessageBoxClosed(event.value, MBID_OK);
        break;
      case Event::Colors:
        sink.DisplayColorsChanged();
        break;
      case Event::State:
        // The two bits are those PushStateLocked packs: 1 for minimized, 2 for maximized, so 3 is
        // a maximized frame that was minimized.
        sink.FrameStateChanged(event.frame,
                               FrameState{(event.value & 1) != 0, (event.value & 2) != 0, false});
        break;
    }
  }
}

// Queues no event, so the wait it ends may deliver nothing. Clearing waiting_ here makes the woken
// hook run once for a wait, however many wakes follow before the program's thread gets the lock.
void HeadlessDriver::Wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  if (waiting_) {
    waiting_ = false;
    if (hooks_.woken) hooks_.woken();
    wake_.notify_one();
  }
}

// Needs no woken_: the queue is no longer empty, and that alone keeps the next WaitForEvents from
// blocking.
void HeadlessDriver::PushLocked(Event event) {
  events_.push_back(event);
  if (waiting_) {
    waiting_ = false;
    if (hooks_.woken) hooks_.woken();
    wake_.notify_one();
  }
}

void HeadlessDriver::Push(Event event) {
  std::lock_guard lock(mutex_);
  PushLocked(event);
}

// The pointer is into frames_, so it holds only until the lock is released or the vector changes.
HeadlessDriver::Slot* HeadlessDriver::NewestFrame() {
  return frames_.empty() ? nullptr : &frames_.back();
}

void HeadlessDriver::FrameCommand(HWND frame, USHORT command) {
  std::lock_guard lock(mutex_);
  auto slot = std::find_if(frames_.begin(), frames_.end(),
                           [&](const Slot& s) { return s.record.handle == frame; });
  if (slot == frames_.end()) return;
  FrameRecord& f = slot->record;
  RECTL target = f.rect;
  switch (command) {
    // The rectangle stays as it is, so the client's size does not change and no Resize is queued.
    case SC_MINIMIZE:
      f.minimized = true;
      PushStateLocked(f);
      return;
    case SC_MAXIMIZE:
      // A second maximize must not overwrite restoreRect with the full screen, or a restore would
      // have nothing to go back to.
      if (!f.maximized) slot->restoreRect = f.rect;
      f.maximized = true;
      f.minimized = false;
      target = RECTL{0, 0, options_.screenWidth, options_.screenHeight};
      break;
    case SC_RESTORE:
      f.minimized = false;
      // Clears both flags at once: a maximized frame that was minimized returns straight to
      // restoreRect. If it was not maximized, the target is the rectangle it already has.
      if (f.maximized) target = slot->restoreRect;
      f.maximized = false;
      break;
    default:  // a move or size that the host's input would carry out
      return;
  }
  f.rect = target;
  // The state goes first, so the program knows how the frame is shown when it hears the size.
  // Maximized at 1024 x 768, the client becomes 1016 x 740. The Resize is sent even if the size is
  // the same as before.
  PushStateLocked(f);
  PushLocked(Event{Event::Resize, frame, target.xRight - target.xLeft - 2 * kBorder,
                   target.yTop - target.yBottom - 2 * kBorder - kTitleBar, 0});
}

void HeadlessDriver::PushStateLocked(const FrameRecord& frame) {
  PushLocked(Event{Event::State, frame.handle, 0, 0,
                   (frame.minimized ? 1u : 0u) | (frame.maximized ? 2u : 0u)});
}

void HeadlessDriver::ClientPelsFailed(HWND frame, LONG width, LONG height) {
  std::lock_guard lock(mutex_);
  for (Slot& slot : frames_) {
    if (slot.record.handle == frame) slot.record.pelsFailures.push_back(SIZEL{width, height});
  }
}

void HeadlessDriver::ForgetFrame(HWND frame) {
  std::lock_guard lock(mutex_);
  std::erase_if(frames_, [&](const Slot& s) { return s.record.handle == frame; });
}

std::optional<HeadlessDriver::FrameRecord> HeadlessDriver::CurrentFrame() {
  std::lock_guard lock(mutex_);
  if (Slot* slot = NewestFrame()) return slot->record;
  return std::nullopt;
}

std::vector<HeadlessDriver::MessageBox> HeadlessDriver::MessageBoxes() {
  std::lock_guard lock(mutex_);
  return boxes_;
}

namespace {

// The client in place as the display reads it: its pels, width bytes a row, and its colours.
bool ViewInPlace(const PixelSource& source, const KeptClient* kept,
                 const std::function<void(const IndexedView&)>& read) {
  // What Lend returns is passed on: false when the client could not be lent, and read has then not
  // run.
  return source.Lend([&](const Pels& pels) {
    std::vector<BYTE> packed;
    const BYTE* indices = pels.indices;
    // The reader is promised rows without gaps. With a width of 640 and a stride of 648, the 8
    // extra bytes of each row are dropped by copying into packed, which lives just until read
    // returns.
    if (pels.stride != static_cast<std::size_t>(pels.width)) {
      packed.resize(static_cast<std::size_t>(pels.width) * pels.height);
      for (LONG y = 0; y < pels.height; ++y) {
        std::copy_n(pels.indices + static_cast<std::size_t>(y) * pels.stride, pels.width,
                    packed.data() + static_cast<std::size_t>(y) * pels.width);
      }
      indices = packed.data();
    }
    read({pels.width, pels.height, indices, pels.palette, kept != nullptr ? kept->Animations() : 0,
          pels.indicesVersion});
  });
}

}  // namespace

// Works in three steps: finds the client under the lock, copies it unlocked, stores the copy under
// the lock again. The slot changes in the last step alone, so a present that gives up halfway
// leaves the previous picture whole.
void HeadlessDriver::Present(HWND frame) {
  PixelSource* source = nullptr;
  const KeptClient* kept = nullptr;
  {
    std::lock_guard lock(mutex_);
    for (Slot& slot : frames_) {
      if (slot.record.handle == frame) {
        source = slot.source;
        kept = slot.kept;
      }
    }
  }
  if (source == nullptr) return;
  // The client is asked outside our lock: its own locks come first.
  SIZEL size{};
  std::vector<ULONG> shown;
  IndexedPels indexed;
  // A pass drawing makes these false; its end presents again.
  if (!ViewInPlace(*source, kept, [&](const IndexedView& view) {
        indexed.width = view.width;
        indexed.height = view.height;
        // Copied by value, because the view's pointers end with this call.
        indexed.lookup = *view.lookup;
        indexed.animations = view.animations;
        if (options_.keepPels) {
          indexed.indices.assign(view.indices,
                                 view.indices + static_cast<std::size_t>(view.width) * view.height);
        }
      })) {
    return;
  }
  // Without keepPels size stays 0 x 0 and shown empty, which is what makes ReadScreen draw no
  // client.
  if (options_.keepPels) {
    size = source->Size();
    shown.resize(static_cast<std::size_t>(size.cx) * size.cy);
    if (!expansion_.Expand(*source, shown.data(), size.cx * sizeof(ULONG), size.cx, size.cy)) {
      return;
    }
  }
  // The slot is searched for again rather than remembered: frames_ may have changed while it was
  // unlocked.
  std::lock_guard lock(mutex_);
  for (Slot& slot : frames_) {
    if (slot.record.handle != frame) continue;
    slot.shownWidth = size.cx;
    slot.shownHeight = size.cy;
    slot.shown = std::move(shown);
    slot.shownIndexed = std::move(indexed);
    return;
  }
}

IndexedPels HeadlessDriver::ReadClient() {
  std::lock_guard lock(mutex_);
  Slot* slot = NewestFrame();
  return slot != nullptr ? slot->shownIndexed : IndexedPels{};
}

bool HeadlessDriver::ViewClient(const std::function<void(const IndexedView&)>& read) {
  PixelSource* source = nullptr;
  const KeptClient* kept = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (Slot* slot = NewestFrame()) {
      source = slot->source;
      kept = slot->kept;
    }
  }
  // Outside our lock, as in Present; the frame lives on while the program waits.
  return source != nullptr && ViewInPlace(*source, kept, read);
}

// Paints frames in the order they were created, so a newer one covers an older one. Within a frame
// the border colour fills everything, then title bar and client go over it.
std::vector<ULONG> HeadlessDriver::ReadScreen() {
  std::lock_guard lock(mutex_);
  const LONG width = options_.screenWidth, height = options_.screenHeight;
  std::vector<ULONG> screen(static_cast<std::size_t>(width) * height, kDesktopRgb);
  // Clips to the screen, and turns y over: on a screen 768 high, y = 0 lands in row 767. The
  // colour function gets offsets from the unclipped corner, so a frame partly off the left edge
  // shows its right part and not a shifted one.
  auto fill = [&](LONG x0, LONG y0, LONG x1, LONG y1, auto color) {  // y up, exclusive ends
    for (LONG y = std::max<LONG>(y0, 0); y < std::min(y1, height); ++y) {
      for (LONG x = std::max<LONG>(x0, 0); x < std::min(x1, width); ++x) {
        screen[static_cast<std::size_t>(height - 1 - y) * width + x] = color(x - x0, y - y0);
      }
    }
  };
  for (Slot& slot : frames_) {
    const FrameRecord& f = slot.record;
    if (f.minimized) continue;
    const RECTL& r = f.rect;
    fill(r.xLeft, r.yBottom, r.xRight, r.yTop, [](LONG, LONG) { return kBorderRgb; });
    fill(r.xLeft + kBorder, r.yTop - kBorder - kTitleBar, r.xRight - kBorder, r.yTop - kBorder,
         [](LONG, LONG) { return kTitleRgb; });
    // A client presented before its frame changed size shows no more than the frame holds.
    const LONG width = std::min(slot.shownWidth, r.xRight - r.xLeft - 2 * kBorder);
    const LONG height = std::min(slot.shownHeight, r.yTop - r.yBottom - 2 * kBorder - kTitleBar);
    // The picture is laid from the bottom-left: y = 0 reads its last row. When the frame is now
    // smaller, the picture's top and right are cut off.
    fill(r.xLeft + kBorder, r.yBottom + kBorder, r.xLeft + kBorder + width,
         r.yBottom + kBorder + height, [&](LONG x, LONG y) {
           return slot
               .shown[static_cast<std::size_t>(slot.shownHeight - 1 - y) * slot.shownWidth + x];
         });
  }
  return screen;
}

void HeadlessDriver::ResizeClient(LONG width, LONG height) {
  DragClientSize({SIZEL{width, height}});
}

void HeadlessDriver::DragClientSize(const std::vector<SIZEL>& sizes) {
  // One lock for the whole list, so the program cannot take the queue between two sizes.
  std::lock_guard lock(mutex_);
  Slot* slot = NewestFrame();
  if (slot == nullptr) return;
  for (const SIZEL& size : sizes) {
    RECTL& r = slot->record.rect;
    // The bottom-left corner stays put, and the frame grows upwards and to the right.
    r = FrameAround(r.xLeft, r.yBottom, size.cx, size.cy);
    // Sizing a maximized frame by hand ends that state; the program hears so once, before the
    // first new size.
    if (slot->record.maximized) {
      slot->record.maximized = false;
      PushStateLocked(slot->record);
    }
    PushLocked(Event{Event::Resize, slot->record.handle, size.cx, size.cy, 0});
  }
}

void HeadlessDriver::ChooseMenuItem(USHORT id) {
  std::lock_guard lock(mutex_);
  if (Slot* slot = NewestFrame()) PushLocked(Event{Event::Menu, slot->record.handle, 0, 0, id});
}

void HeadlessDriver::Close() {
  ChooseMenuItem(SC_CLOSE);
}

// Answers the box opened longest ago that is still open, one for each call; WaitForEvents reports
// the answer as MBID_OK.
void HeadlessDriver::AnswerMessageBox() {
  std::lock_guard lock(mutex_);
  auto open =
      std::find_if(boxes_.begin(), boxes_.end(), [](const MessageBox& b) { return b.open; });
  if (open == boxes_.end()) return;
  open->open = false;
  PushLocked(Event{Event::BoxClosed, NULLHANDLE, 0, 0, open->box});
}

void HeadlessDriver::ChangeDisplayColors() {
  Push(Event{Event::Colors});
}

}  // namespace platform::driver

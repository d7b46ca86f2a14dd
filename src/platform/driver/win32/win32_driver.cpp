/*
 * Turns the messages of real Win32 windows and the answers of message boxes into events for the
 * sink. A frame receives its window's messages, keeps the size and state last told, and queues
 * what the sink is to hear through the driver's Report. WaitForEvents hands over what is queued,
 * and waits for messages only when there was nothing. Answers to boxes arrive on other threads, so
 * they pass through a list under a mutex and wake the loop.
 */
#include "driver/win32/win32_driver.h"

#include "driver/input_ending.h"
#include "presenter/choice/win32_choice.h"

namespace platform::driver::win32 {
namespace {

// The client's first size in pels at 96 dpi, as on Linux at scale 1.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

}  // namespace

class Win32Frame final : public FrameView, public FrameEvents {
 public:
  // The window is made with this object as its listener, so messages can arrive before presenter_
  // is set; that is why the handlers test it first.
  Win32Frame(Win32Driver& driver, const FrameSpec& spec)
      : driver_(driver),
        frame_(spec.frame),
        client_(*spec.client),
        native_(spec.title, kDefaultWidth, kDefaultHeight, *this, driver.place()) {
    if (!native_.opened()) return;
    presenter_ = presenter::TakeFirstThatStarts(
        presenter::Win32Presenters(native_.window(), client_), presenter::Win32WalkOrder());
    // A size told while the window was being made found no presenter, so it is passed on here.
    presenter_->Fit(Placement());
  }
  // The driver's map holds a plain pointer to this frame; the entry must go before the frame does,
  // and the driver must outlive its frames.
  ~Win32Frame() override { driver_.Forget(frame_); }

  bool opened() const { return native_.opened(); }
  NativeWindow window() const { return native_.window(); }
  int width() const { return width_; }
  int height() const { return height_; }

  // FrameView.
  void Present() override {
    if (presenter_) presenter_->Present();
  }
  void FrameCommand(USHORT command) override {
    switch (command) {
      case SC_MINIMIZE:
        native_.Minimize();
        break;
      case SC_MAXIMIZE:
        native_.Maximize();
        break;
      case SC_RESTORE:
        native_.Restore();
        break;
      case SC_MOVE:
        native_.StartMove();
        break;
      case SC_SIZE:
        native_.StartSize();
        break;
      default:
        break;
    }
  }

  // FrameEvents.
  void ClientSized(int width, int height) override {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    if (presenter_) presenter_->Fit(Placement());
    // The queued event may run after this frame is gone, so it captures the handle and the
    // numbers, not this.
    const HWND frame = frame_;
    driver_.Report(
        [frame, width, height](EventSink& sink) { sink.ClientResized(frame, width, height); });
  }
  void ShownAs(bool minimized, bool maximized) override {
    if (presenter_) presenter_->SetHidden(minimized);
    const FrameState state{minimized, maximized, false};
    if (state.minimized == state_.minimized && state.maximized == state_.maximized) return;
    state_ = state;
    const HWND frame = frame_;
    driver_.Report([frame, state](EventSink& sink) { sink.FrameStateChanged(frame, state); });
  }
  void CloseAsked() override { Choose(SC_CLOSE); }
  std::vector<Item> AppendedItems() override {
    // The menu opens inside the driver's wait, where the sink is; the frame's own items are
    // Windows' own in this menu.
    if (EventSink* sink = driver_.sink()) {
      items_.clear();
      for (const MenuEntry& entry : sink->SystemMenu(frame_)) {
        if (IsFrameCommand(entry.id)) continue;
        items_.push_back(Item{entry.id, entry.separator, entry.text, entry.disabled});
      }
    }
    return items_;
  }
  void ItemChosen(unsigned short id) override { Choose(id); }
  // Only the input that brings about the end queues SC_CLOSE; whatever follows returns at the
  // first test.
  void InputSeen(bool pressed, int x, int y) override {
    if (ending_.ended()) return;
    // The first place seen is where the pointer rests.
    pressed ? ending_.Pressed() : ending_.MovedTo(x, y);
    if (!ending_.ended()) return;
    driver_.NoteEndedByInput();
    Choose(SC_CLOSE);
  }
  void PaintAsked() override {
    if (presenter_) presenter_->ContentsLost();
  }

 private:
  // Logical and device sizes are equal, so a 640 x 480 client is shown at 640 x 480 without
  // scaling.
  presenter::Placement Placement() const {
    presenter::Placement placement;
    placement.deviceWidth = placement.logicalWidth = width_;
    placement.deviceHeight = placement.logicalHeight = height_;
    return placement;
  }
  void Choose(USHORT id) {
    const HWND frame = frame_;
    driver_.Report([frame, id](EventSink& sink) { sink.MenuChosen(frame, id); });
  }

  Win32Driver& driver_;
  const HWND frame_;
  PixelSource& client_;
  int width_ = 0;
  int height_ = 0;
  FrameState state_;
  std::vector<Item> items_;
  InputEnding ending_;
  std::unique_ptr<presenter::Presenter> presenter_;
  Frame native_;  // last made, first gone: its messages reach the members above
};

Win32Driver::Win32Driver(FramePlace place) : place_(place) {
  BecomePerMonitorDpiAware();
}

Win32Driver::~Win32Driver() = default;

LONG Win32Driver::Capabilities() {
  // The additional-graphics word's palette-manager bit (platform/graphics.h).
  constexpr LONG kPaletteManager = 0x0100;
  return ScreenShowsTrueColor() ? kPaletteManager : 0;
}

std::unique_ptr<FrameView> Win32Driver::CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                                    LONG* clientHeight) {
  auto frame = std::make_unique<Win32Frame>(*this, spec);
  frames_[spec.frame] = frame.get();
  // Its first size is told here; the report made while it opened is then only a repeat.
  *clientWidth = frame->width();
  *clientHeight = frame->height();
  return frame;
}

void Win32Driver::OpenMessageBox(ULONG box, HWND owner, const std::string& text,
                                 const std::string& caption) {
  // An owner with no frame here leaves window null.
  auto frame = frames_.find(owner);
  NativeWindow window = nullptr;
  if (frame != frames_.end()) window = frame->second->window();
  auto shown = std::make_unique<Box>(window, text, caption, [this, box] {
    {
      std::lock_guard<std::mutex> lock(answeredMutex_);
      answered_.push_back(box);
    }
    // Woken after the mutex is released; without it the loop could sleep on with the answer
    // unread.
    loop_.Wake();
  });
  if (!shown->started()) {
    closing_.Add(box);
    return;
  }
  // The answer may come before this store, but it waits in answered_ until Deliver, which then
  // finds the box here to erase.
  boxes_[box] = std::move(shown);
}

void Win32Driver::DismissMessageBox(ULONG box) {
  boxes_.erase(box);
}

bool Win32Driver::Deliver(EventSink& sink) {
  std::vector<ULONG> answered;
  {
    std::lock_guard<std::mutex> lock(answeredMutex_);
    // The lock covers the swap alone, so box threads can still add answers while boxes are erased
    // and the sink is called.
    answered.swap(answered_);
  }
  for (ULONG box : answered) {
    // Its thread has ended, or is ending: it goes before its answer is told.
    boxes_.erase(box);
    closing_.Add(box);
  }
  bool delivered = false;
  while (!pending_.empty()) {
    // An event may Report another while it runs. Taking the batch out first keeps that from
    // growing the vector being walked, and the outer loop goes round again for the new one.
    auto events = std::move(pending_);
    pending_.clear();
    for (auto& event : events) event(sink);
    delivered = true;
  }
  // closing_ stands on the left so that it is delivered even when delivered is already true.
  return closing_.Deliver(sink) || delivered;
}

void Win32Driver::WaitForEvents(EventSink& sink) {
  // Set before the wait, since a system menu opened during dispatch asks the sink for its entries;
  // cleared again below because the reference holds for this call only.
  sink_ = &sink;
  if (!Deliver(sink)) {
    loop_.WaitAndDispatch();
    Deliver(sink);
  }
  sink_ = nullptr;
}

void Win32Driver::Wake() {
  loop_.Wake();
}

}  // namespace platform::driver::win32

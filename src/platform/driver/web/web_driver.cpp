/*
 * Connects the program to a web page through calls in both directions. What the page reports comes
 * in through the exported functions at the end, which queue an event and wake the loop;
 * WaitForEvents then empties the queue in order and passes each event to the frame, the sink or
 * both. Drawing takes another path: a frame only notes that it owes a picture and asks the page
 * for a turn, and the page's later call draws it directly, past the queue.
 */
#include "driver/web/web_driver.h"

#include <emscripten/emscripten.h>

#include <string>

#include "platform/graphics.h"
#include "platform/window.h"
#include "presenter/choice/presenter_list.h"
#include "presenter/choice/web_choice.h"
#include "presenter/presenter.h"

// The page's side (page.js).
extern "C" {
int hw_page_has_canvas();
int hw_page_query(const char* name, char* value, int size);
void hw_page_open_frame(const char* title);
void hw_page_close_frame();
int hw_page_client_width();
int hw_page_client_height();
void hw_page_show_menu(const char* entries);
void hw_page_present_soon();
void hw_page_fullscreen(int on);
void hw_page_open_box(unsigned box, const char* text, const char* caption);
void hw_page_close_box(unsigned box);
}

namespace platform::driver::web {
namespace {

// The exported functions are plain C and carry no object, so they find the driver here. It is null
// before a driver is constructed and after it is destroyed, and each of them tests for that.
WebDriver* installed = nullptr;

// What a page cannot do to its window: it is moved, sized and minimized by the browser alone.
bool AppliesToPage(USHORT id) {
  return id != SC_MOVE && id != SC_SIZE && id != SC_MINIMIZE;
}

// What the page's query names, as the environment would on the desktop.
std::string Query(const char* name, bool* given) {
  char value[256] = "";
  *given = hw_page_query(name, value, sizeof value) != 0;
  return value;
}

// A parameter the page does not have goes on as null, which keeps it apart from one that is there
// but empty.
presenter::WalkOrder WalkFromQuery() {
  bool presenterGiven = false;
  bool faultGiven = false;
  const std::string presenter = Query("presenter", &presenterGiven);
  const std::string fault = Query("presenter-fault", &faultGiven);
  return presenter::WebWalkOrder(presenterGiven ? presenter.c_str() : nullptr,
                                 faultGiven ? fault.c_str() : nullptr);
}

// One line an entry: id, 1 when greyed, s when a separator, then the text.
std::string MenuLines(const std::vector<MenuEntry>& entries) {
  std::string lines;
  for (const MenuEntry& entry : entries) {
    const bool greyed = entry.disabled || !AppliesToPage(entry.id);
    // Separator is tested first, so a greyed separator is still "s". A greyed entry with id 5 and
    // text About becomes "5", tab, "1", tab, "About", newline.
    lines += std::to_string(entry.id) + '\t' +
             (entry.separator ? "s"
              : greyed        ? "1"
                              : "0") +
             '\t' + entry.text + '\n';
  }
  return lines;
}

}  // namespace

class WebDriver::Frame final : public FrameView {
 public:
  // The presenter may be null when none starts; the methods that use it test for that, and the
  // frame then stays open without a picture.
  Frame(WebDriver& driver, const FrameSpec& spec, LONG width, LONG height)
      : driver_(driver),
        handle_(spec.frame),
        presenter_(presenter::TakeFirstThatStarts(presenter::WebPresenters(*spec.client),
                                                  WalkFromQuery())) {
    Fit(width, height);
  }
  ~Frame() override {
    // The driver forgets the frame first, so no event or present reaches it while it goes. The
    // presenter is reset by hand because members are otherwise destroyed after this body, which
    // would be after the page closed the frame.
    driver_.frame_ = nullptr;
    presenter_.reset();
    hw_page_close_frame();
  }

  // The picture is made once the program's threads have had their turn in this frame: a frame
  // that runs many ticks (late, or back from hidden) shows the last, made once.
  void Present() override {
    owed_ = true;
    hw_page_present_soon();
  }
  void PresentOwed() {
    if (!owed_ || !presenter_) return;
    // Cleared before drawing, so a Present asked for meanwhile is owed anew and not lost.
    owed_ = false;
    presenter_->Present();
  }
  void FrameCommand(USHORT command) override {
    // Maximize is the page filling the screen; Restore leaves that.
    if (command == SC_MAXIMIZE) hw_page_fullscreen(1);
    if (command == SC_RESTORE) hw_page_fullscreen(0);
  }

  HWND handle() const { return handle_; }
  void Fit(LONG width, LONG height) {
    if (!presenter_) return;
    presenter::Placement placement;
    // Logical and device size are the same here: the picture is laid out in the canvas's own pels,
    // unscaled.
    placement.deviceWidth = placement.logicalWidth = width;
    placement.deviceHeight = placement.logicalHeight = height;
    presenter_->Fit(placement);
  }
  void SetHidden(bool hidden) {
    if (presenter_) presenter_->SetHidden(hidden);
  }

 private:
  WebDriver& driver_;
  const HWND handle_;
  std::unique_ptr<presenter::Presenter> presenter_;
  bool owed_ = false;
};

WebDriver::WebDriver() {
  installed = this;
}

WebDriver::~WebDriver() {
  installed = nullptr;
}

LONG WebDriver::Capabilities() {
  return hw_page_has_canvas() ? CAPS_PALETTE_MANAGER : 0;
}

std::unique_ptr<FrameView> WebDriver::CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                                  LONG* clientHeight) {
  // The page opens the frame before its client is measured and before the Frame constructor starts
  // a presenter.
  hw_page_open_frame(spec.title.c_str());
  *clientWidth = hw_page_client_width();
  *clientHeight = hw_page_client_height();
  auto frame = std::make_unique<Frame>(*this, spec, *clientWidth, *clientHeight);
  // The caller owns the frame; this pointer only borrows it, and Frame's destructor sets it back
  // to null.
  frame_ = frame.get();
  return frame;
}

void WebDriver::OpenMessageBox(ULONG box, HWND /*owner*/, const std::string& text,
                               const std::string& caption) {
  if (!hw_page_has_canvas()) {
    // With no canvas the box cannot be shown; it is noted here, and WaitForEvents takes it up
    // before anything else.
    unshown_.Add(box);
    return;
  }
  hw_page_open_box(box, text.c_str(), caption.c_str());
}

void WebDriver::DismissMessageBox(ULONG box) {
  hw_page_close_box(box);
}

void WebDriver::WaitForEvents(EventSink& sink) {
  // Events already queued stay there for the next call when this returns early.
  if (unshown_.Deliver(sink)) return;
  if (events_.empty()) wait_.Wait();
  // What came while the program ran, all of it: a burst of resizes is one repaint.
  while (!events_.empty()) {
    // A copy, since pop_front ends the life of the element. Events pushed while this one is
    // handled join the queue and are taken in the same loop.
    const Event event = events_.front();
    events_.pop_front();
    Deliver(sink, event);
  }
}

void WebDriver::Deliver(EventSink& sink, const Event& event) {
  if (frame_ == nullptr) return;
  const HWND handle = frame_->handle();
  switch (event.kind) {
    case Event::Resize:
      // The presenter gets the new size before the program hears of it, so what it draws in answer
      // already fits.
      frame_->Fit(event.width, event.height);
      sink.ClientResized(handle, event.width, event.height);
      break;
    case Event::MenuWanted:
      hw_page_show_menu(MenuLines(sink.SystemMenu(handle)).c_str());
      break;
    case Event::Menu: {
      const auto id = static_cast<USHORT>(event.value);
      // The same test that greyed the entry in MenuLines, applied again to what the page sends
      // back.
      if (AppliesToPage(id)) sink.MenuChosen(handle, id);
      break;
    }
    case Event::BoxClosed:
      sink.MessageBoxClosed(event.value, MBID_OK);
      break;
    case Event::Fullscreen: {
      FrameState state;
      state.fullscreen = event.value != 0;
      sink.FrameStateChanged(handle, state);
      break;
    }
    case Event::Visible:
      frame_->SetHidden(event.value == 0);
      break;
  }
}

void WebDriver::PresentOwed() {
  if (frame_ != nullptr) frame_->PresentOwed();
}

void WebDriver::Wake() {
  wait_.Wake();
}

void WebDriver::WakeToPresent() {
  // A page nobody sees shows nothing: the first frame it is seen again shows the colours then.
  if (!hidden_) Wake();
}

void WebDriver::Push(const Event& event) {
  // Noted on arrival, not on delivery, so WakeToPresent goes by the new state at once. The frame
  // itself hears of it later, in Deliver.
  if (event.kind == Event::Visible) hidden_ = event.value == 0;
  events_.push_back(event);
  Wake();
}

}  // namespace platform::driver::web

using platform::driver::web::installed;
using platform::driver::web::WebDriver;

extern "C" {

// Draws within the page's own call, without the queue or a wake-up.
EMSCRIPTEN_KEEPALIVE void hw_page_present() {
  if (installed) installed->PresentOwed();
}
EMSCRIPTEN_KEEPALIVE void hw_page_resized(int width, int height) {
  if (installed) installed->Push({WebDriver::Event::Resize, width, height});
}
EMSCRIPTEN_KEEPALIVE void hw_page_menu_wanted() {
  if (installed) installed->Push({WebDriver::Event::MenuWanted});
}
EMSCRIPTEN_KEEPALIVE void hw_page_menu_chosen(int id) {
  // The two zeros fill width and height, which come before value in Event.
  if (installed) installed->Push({WebDriver::Event::Menu, 0, 0, static_cast<ULONG>(id)});
}
EMSCRIPTEN_KEEPALIVE void hw_page_box_closed(unsigned box) {
  if (installed) installed->Push({WebDriver::Event::BoxClosed, 0, 0, box});
}
EMSCRIPTEN_KEEPALIVE void hw_page_fullscreen_changed(int on) {
  if (installed) installed->Push({WebDriver::Event::Fullscreen, 0, 0, static_cast<ULONG>(on)});
}
EMSCRIPTEN_KEEPALIVE void hw_page_visibility_changed(int visible) {
  if (installed) installed->Push({WebDriver::Event::Visible, 0, 0, static_cast<ULONG>(visible)});
}
}

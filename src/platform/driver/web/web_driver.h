// The web page's display: the page is the program's one frame window, a canvas filling its
// viewport the client, in device pels (CSS size times devicePixelRatio, as the browser lays them
// out). The title is the page's; the system menu a button at the top left, and F10; a message box
// a modal dialog of the page. What the page's script hears (page.js) comes in through the
// exported hw_page_* calls, queued for WaitForEvents.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "driver/driver.h"
#include "driver/unshown_boxes.h"
#include "kernel/event_wait.h"

namespace platform::driver::web {

class WebDriver final : public Driver {
 public:
  WebDriver();
  ~WebDriver() override;

  LONG Capabilities() override;
  std::unique_ptr<FrameView> CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                         LONG* clientHeight) override;
  void OpenMessageBox(ULONG box, HWND owner, const std::string& text,
                      const std::string& caption) override;
  void DismissMessageBox(ULONG box) override;
  void WaitForEvents(EventSink& sink) override;
  void Wake() override;
  void WakeToPresent() override;

  // What the page's script reports, in the order it came.
  struct Event {
    enum Kind { Resize, MenuWanted, Menu, BoxClosed, Fullscreen, Visible } kind;
    LONG width = 0;
    LONG height = 0;
    ULONG value = 0;
  };
  void Push(const Event& event);
  // The page's turn after the threads': the picture a frame owes, if any.
  void PresentOwed();

 private:
  class Frame;
  void Deliver(EventSink& sink, const Event& event);

  kernel::EventWait wait_;
  std::deque<Event> events_;
  UnshownBoxes unshown_;
  Frame* frame_ = nullptr;  // the page has one
  bool hidden_ = false;
};

}  // namespace platform::driver::web

// The display driver of the Windows program: real Win32 frame windows, whose client is a DIB
// section shown 1:1 (presenter/win32/), message boxes, the wait for messages. Its Win32 calls
// live in native.h's files; this side speaks the driver interface (driver.h) only.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/driver.h"
#include "driver/unshown_boxes.h"
#include "driver/win32/native.h"

namespace platform::driver::win32 {

class Win32Frame;

class Win32Driver final : public Driver {
 public:
  // Its frames are where place says: top-level windows, or the screen saver's.
  explicit Win32Driver(FramePlace place = {});
  ~Win32Driver() override;

  LONG Capabilities() override;
  std::unique_ptr<FrameView> CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                         LONG* clientHeight) override;
  void OpenMessageBox(ULONG box, HWND owner, const std::string& text,
                      const std::string& caption) override;
  void DismissMessageBox(ULONG box) override;
  void WaitForEvents(EventSink& sink) override;
  void Wake() override;

  // For frames: what to tell the sink at the next delivery (a window's messages come inside the
  // calls that make and size it too, where there is no sink); and the sink, while there is one.
  void Report(std::function<void(EventSink&)> event) { pending_.push_back(std::move(event)); }
  EventSink* sink() const { return sink_; }
  void Forget(HWND frame) { frames_.erase(frame); }
  const FramePlace& place() const { return place_; }
  // A full-screen frame ended by the user's key, button or move (the screen saver's end).
  void NoteEndedByInput() { endedByInput_ = true; }
  bool endedByInput() const { return endedByInput_; }

 private:
  bool Deliver(EventSink& sink);

  FramePlace place_;
  bool endedByInput_ = false;
  Loop loop_;
  EventSink* sink_ = nullptr;
  std::vector<std::function<void(EventSink&)>> pending_;
  std::map<HWND, Win32Frame*> frames_;
  std::map<ULONG, std::unique_ptr<Box>> boxes_;
  std::mutex answeredMutex_;
  std::vector<ULONG> answered_;  // boxes the user closed, from their threads
  // Boxes to report closed with OK: those that could not be shown, and those answered.
  UnshownBoxes closing_;
};

}  // namespace platform::driver::win32

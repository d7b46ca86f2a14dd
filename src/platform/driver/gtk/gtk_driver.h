// The display driver of the shipped program: GTK 3 windows on X11 or Wayland.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "driver/connection_watch.h"
#include "driver/driver.h"
#include "driver/gtk/early_loads.h"
#include "driver/gtk/toolkit_frame.h"
#include "driver/gtk/wake_source.h"
#include "driver/unshown_boxes.h"

namespace platform::driver::gtk {

class GtkDriver final : public Driver {
 public:
  // Opens the display named by the environment; when that fails, says why on stderr and
  // reports no palette manager, so that the program refuses to run.
  GtkDriver();
  ~GtkDriver() override;

  LONG Capabilities() override;
  std::unique_ptr<FrameView> CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                         LONG* clientHeight) override;
  void OpenMessageBox(ULONG box, HWND owner, const std::string& text,
                      const std::string& caption) override;
  void DismissMessageBox(ULONG box) override;
  void WaitForEvents(EventSink& sink) override;
  void Wake() override;
  void WakeToPresent() override;

  // For frames: the sink, while WaitForEvents runs (GTK calls back only from inside it).
  EventSink* sink() const { return sink_; }
  void Forget(HWND frame) {
    if (frames_.erase(frame) != 0) --frameCount_;
    TellUnseen();
  }
  // For frames: a frame's presenter makes no pictures because it cannot be seen (true), or it
  // makes them again (false).
  void FramePaused(bool paused) {
    pausedFrames_ += paused ? 1 : -1;
    TellUnseen();
  }
  // For frames and boxes: before their first widget with text, and before any presenter.
  void AwaitEarlyLoads() {
    if (early_) early_->Wait();
  }

 private:
  static void OnDialogResponse(GtkDialog* dialog, gint response, gpointer self);
  // Whether any frame can be seen, for the process's sleeps.
  void TellUnseen();

  bool open_ = false;
  std::unique_ptr<EarlyLoads> early_;
  std::unique_ptr<ConnectionWatch> watch_;
  std::unique_ptr<WakeSource> wake_;
  EventSink* sink_ = nullptr;
  std::map<HWND, ToolkitFrame*> frames_;
  // Read by any thread (WakeToPresent): the frames, and how many of them make no pictures.
  std::atomic<int> frameCount_{0};
  std::atomic<int> pausedFrames_{0};
  UnshownBoxes unshownBoxes_;  // boxes that could not be shown
  std::map<ULONG, GtkWidget*> dialogs_;
};

}  // namespace platform::driver::gtk

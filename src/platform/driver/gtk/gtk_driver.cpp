#include "driver/gtk/gtk_driver.h"

#include <cstdlib>

#include "common/message_line.h"
#include "common/unseen_gate.h"
#include "driver/gtk/display_problem.h"
#include "driver/gtk/gdk_display_lost.h"
#include "driver/gtk/gtk_frame.h"
#include "platform/graphics.h"
#include "platform/window.h"

namespace platform::driver::gtk {
namespace {

const char* kApplicationId = "org.huewhirl.Huewhirl";

}  // namespace

GtkDriver::GtkDriver() {
  g_set_prgname(kApplicationId);
  g_set_application_name("Huewhirl");
  gdk_set_program_class(kApplicationId);
  // GDK on X11 asks GLX at every start which visuals suit GL contexts of its own, and so loads
  // the GL driver (Mesa's with LLVM: about 50 MiB and 30 ms here). The program makes no GDK GL
  // context: its GL presenter asks EGL itself, and only where it is worth it. Set before any
  // thread runs, and left for the user to override.
  setenv("GDK_GL", "disable", 0);
  EndOnGdkDisplayLossWhileOpening();
  open_ = gtk_init_check(nullptr, nullptr);
  if (!open_) {
    WriteMessageLine(DisplayProblem(std::getenv("GDK_BACKEND"), std::getenv("WAYLAND_DISPLAY"),
                                    std::getenv("DISPLAY")));
    return;
  }
  early_ = std::make_unique<EarlyLoads>();
  watch_ = EndOnGdkDisplayLoss(gdk_display_get_default());
  gtk_window_set_default_icon_name(kApplicationId);
  wake_ = std::make_unique<WakeSource>();
}

GtkDriver::~GtkDriver() = default;

LONG GtkDriver::Capabilities() {
  // Palette animation is emulated by expanding indices into true colour, which shows the ring
  // only where the visual has the colours for it: not through a colour map (too few entries, and
  // other programs' colours in them), and not in fewer than 15 bits (5 a primary, within 4/255).
  if (!open_) return 0;
  GdkVisual* visual = gdk_screen_get_system_visual(gdk_screen_get_default());
  if (visual == nullptr || gdk_visual_get_visual_type(visual) != GDK_VISUAL_TRUE_COLOR) return 0;
  int red = 0, green = 0, blue = 0;
  gdk_visual_get_red_pixel_details(visual, nullptr, nullptr, &red);
  gdk_visual_get_green_pixel_details(visual, nullptr, nullptr, &green);
  gdk_visual_get_blue_pixel_details(visual, nullptr, nullptr, &blue);
  return red + green + blue >= 15 ? CAPS_PALETTE_MANAGER : 0;
}

std::unique_ptr<FrameView> GtkDriver::CreateFrame(const FrameSpec& spec, LONG* clientWidth,
                                                  LONG* clientHeight) {
  *clientWidth = *clientHeight = 0;  // the size comes with the first allocation
  if (!open_) return nullptr;
  auto frame = std::make_unique<GtkFrame>(*this, spec);
  frames_[spec.frame] = frame.get();
  ++frameCount_;
  TellUnseen();
  return frame;
}

void GtkDriver::OpenMessageBox(ULONG box, HWND owner, const std::string& text,
                               const std::string& caption) {
  if (!open_) {
    // Nowhere to show it: the line that named the missing display is the whole message.
    unshownBoxes_.Add(box);
    return;
  }
  auto found = frames_.find(owner);
  GtkWindow* parent = found != frames_.end() ? found->second->window() : nullptr;
  AwaitEarlyLoads();
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  g_object_set_data(G_OBJECT(dialog), "huewhirl-box", GUINT_TO_POINTER(box));
  g_signal_connect(dialog, "response", G_CALLBACK(OnDialogResponse), this);
  dialogs_[box] = dialog;
  gtk_widget_show(dialog);
}

void GtkDriver::DismissMessageBox(ULONG box) {
  auto found = dialogs_.find(box);
  if (found == dialogs_.end()) return;
  GtkWidget* dialog = found->second;
  dialogs_.erase(found);
  gtk_widget_destroy(dialog);
}

void GtkDriver::WaitForEvents(EventSink& sink) {
  sink_ = &sink;
  bool delivered = unshownBoxes_.Deliver(sink);
  for (auto& [handle, frame] : frames_) delivered |= frame->DeliverPending(sink);
  // What was delivered may have left work that wakes nobody: let the caller look first.
  if (!delivered && open_) g_main_context_iteration(nullptr, TRUE);
  sink_ = nullptr;
}

void GtkDriver::Wake() {
  if (wake_) wake_->Wake();
}

void GtkDriver::WakeToPresent() {
  // Nothing to show while every frame is minimized or covered: the cycler's ticks need not
  // wake the main thread.
  if (pausedFrames_.load() < frameCount_.load()) Wake();
}

void GtkDriver::TellUnseen() {
  // No frame (yet, or any more) is no reason to stop the cycler: a frame's first picture needs
  // its ticks.
  const int frames = frameCount_.load();
  common::SetUnseen(frames > 0 && pausedFrames_.load() >= frames);
}

void GtkDriver::OnDialogResponse(GtkDialog* dialog, gint, gpointer data) {
  auto* self = static_cast<GtkDriver*>(data);
  const ULONG box = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(dialog), "huewhirl-box"));
  self->dialogs_.erase(box);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (self->sink_ != nullptr) self->sink_->MessageBoxClosed(box, MBID_OK);
}

}  // namespace platform::driver::gtk

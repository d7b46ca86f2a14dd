#include "presenter/cairo/cairo_presenter.h"

#include <cairo.h>

#include <algorithm>

#include "presenter/pel_expansion.h"
#include "presenter/picture_memory.h"

namespace platform::presenter {
namespace {

class CairoPresenter final : public Presenter {
 public:
  CairoPresenter(GtkWidget* area, PixelSource& client) : area_(area), client_(client) {
    g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
  }
  ~CairoPresenter() override {
    g_signal_handlers_disconnect_by_data(area_, this);
    if (image_ != nullptr) cairo_surface_destroy(image_);
  }
  CairoPresenter(const CairoPresenter&) = delete;
  CairoPresenter& operator=(const CairoPresenter&) = delete;

  // The toolkit's draw reads the area's size itself.
  void Fit(const Placement&) override {}
  void Present() override {
    // Blank already at this size, for want of memory: no need to paint that again every tick.
    int width, height;
    AreaSize(&width, &height);
    if (!memory_.FailedAt(width, height)) gtk_widget_queue_draw(area_);
  }
  bool ContentsLost() override { return false; }
  // The toolkit does not paint what cannot be seen.
  void SetHidden(bool) override {}
  bool Paused() const override { return false; }

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    static_cast<CairoPresenter*>(self)->Draw(cr);
    return TRUE;
  }
  void Draw(cairo_t* cr);
  // The area's size in device pels.
  void AreaSize(int* width, int* height) const {
    const int scale = gtk_widget_get_scale_factor(area_);
    *width = gtk_widget_get_allocated_width(area_) * scale;
    *height = gtk_widget_get_allocated_height(area_) * scale;
  }
  // The client's blank colour over all of the area.
  void PaintBlank(cairo_t* cr) const;

  GtkWidget* area_;
  PixelSource& client_;
  cairo_surface_t* image_ = nullptr;  // device pels
  PictureMemoryNote memory_;
  PelExpansion expansion_;
};

void CairoPresenter::PaintBlank(cairo_t* cr) const {
  const ULONG rgb = client_.BlankRgb();
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
  cairo_paint(cr);
}

void CairoPresenter::Draw(cairo_t* cr) {
  const int scale = gtk_widget_get_scale_factor(area_);
  int deviceWidth, deviceHeight;
  AreaSize(&deviceWidth, &deviceHeight);
  if (memory_.FailedAt(deviceWidth, deviceHeight)) {
    PaintBlank(cr);  // the next size tries again
    return;
  }
  bool fresh = false;
  if (image_ == nullptr || cairo_image_surface_get_width(image_) != deviceWidth ||
      cairo_image_surface_get_height(image_) != deviceHeight) {
    if (image_ != nullptr) cairo_surface_destroy(image_);
    // Similar to the window: on X11 a shared-memory image that reaches the server uncopied. Its
    // size is given in device pels; the scale only tells cairo how they map to logical ones.
    image_ = gdk_window_create_similar_image_surface(
        gtk_widget_get_window(area_), CAIRO_FORMAT_RGB24, deviceWidth, deviceHeight, scale);
    const cairo_status_t status =
        image_ != nullptr ? cairo_surface_status(image_) : CAIRO_STATUS_NO_MEMORY;
    if (status != CAIRO_STATUS_SUCCESS) {
      if (image_ != nullptr) cairo_surface_destroy(image_);
      image_ = nullptr;
      memory_.Failed(deviceWidth, deviceHeight, cairo_status_to_string(status));
      PaintBlank(cr);
      return;
    }
    memory_.Fitted();
    fresh = true;
  }
  cairo_surface_flush(image_);
  auto* colours = reinterpret_cast<ULONG*>(cairo_image_surface_get_data(image_));
  const int stride = cairo_image_surface_get_stride(image_);
  if (colours != nullptr && cairo_image_surface_get_width(image_) == deviceWidth &&
      cairo_image_surface_get_height(image_) == deviceHeight) {
    if (expansion_.Expand(client_, colours, stride, deviceWidth, deviceHeight)) {
      cairo_surface_mark_dirty(image_);
    } else if (fresh) {
      // A pass is writing the surface; its end brings another draw.
      for (int row = 0; row < deviceHeight; ++row) {
        auto* line =
            reinterpret_cast<ULONG*>(reinterpret_cast<unsigned char*>(colours) + row * stride);
        std::fill(line, line + deviceWidth, client_.BlankRgb());
      }
      cairo_surface_mark_dirty(image_);
    }
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image_, 0, 0);
  cairo_paint(cr);
}

}  // namespace

std::unique_ptr<Presenter> MakeCairoPresenter(GtkWidget* area, PixelSource& client) {
  return std::make_unique<CairoPresenter>(area, client);
}

}  // namespace platform::presenter

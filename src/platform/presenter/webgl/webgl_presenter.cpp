#include "presenter/webgl/webgl_presenter.h"

#include <emscripten/emscripten.h>

#include <string>

#include "presenter/page_picture.h"

// The page's side (webgl.js).
extern "C" {
// 1 made, 0 none; the renderer's name into renderer (size bytes), 2 when it is software.
int hw_webgl_open(char* renderer, int size);
int hw_webgl_indices(const void* pels, int width, int height, int stride);
int hw_webgl_draw(const void* lookup, int width, int height);
void hw_webgl_close();
}

namespace platform::presenter::webgl {
namespace {

class WebGlPresenter;
WebGlPresenter* current = nullptr;  // the page has one canvas

class WebGlPresenter final : public PagePicture {
 public:
  explicit WebGlPresenter(PixelSource& source) : PagePicture(source) { current = this; }
  ~WebGlPresenter() override {
    current = nullptr;
    hw_webgl_close();
  }

  void Lost() { Fail("the WebGL context was lost"); }

 private:
  // The indices go up only when a pass changed them; the palette with every picture (1 KiB).
  void Draw(LONG width, LONG height) override {
    bool uploaded = true;
    bool drawn = true;
    if (!source_.Lend([&](const driver::Pels& pels) {
          if (!sent_ || pels.indicesVersion != indicesVersion_) {
            uploaded = hw_webgl_indices(pels.indices, pels.width, pels.height,
                                        static_cast<int>(pels.stride)) != 0;
            sent_ = uploaded;
            indicesVersion_ = pels.indicesVersion;
          }
          if (uploaded) drawn = hw_webgl_draw(pels.palette->data(), width, height) != 0;
        })) {
      return;  // a pass draws: its end presents again
    }
    if (!uploaded) {
      Fail("the WebGL texture of the client's pels could not be made");
    } else if (!drawn) {
      Lost();
    }
  }

  ULONG indicesVersion_ = 0;
  bool sent_ = false;
};

}  // namespace

std::unique_ptr<Presenter> MakeWebGlPresenter(PixelSource& source, Attempt* attempt) {
  char renderer[256] = "";
  const int made = hw_webgl_open(renderer, sizeof renderer);
  if (made == 0) {
    attempt->outcome = Attempt::Outcome::kFailed;
    attempt->detail = "the page gives no WebGL context";
    return nullptr;
  }
  attempt->detail = std::string("the WebGL renderer is ") + renderer;
  attempt->software = made == 2;
  if (attempt->software && !attempt->takeSoftware) {
    hw_webgl_close();
    attempt->outcome = Attempt::Outcome::kSoftware;
    return nullptr;
  }
  attempt->outcome = Attempt::Outcome::kMade;
  return std::make_unique<WebGlPresenter>(source);
}

}  // namespace platform::presenter::webgl

// The page lost the context (webglcontextlost): the walk goes on to the next presenter.
extern "C" EMSCRIPTEN_KEEPALIVE void hw_webgl_lost() {
  if (platform::presenter::webgl::current != nullptr) platform::presenter::webgl::current->Lost();
}

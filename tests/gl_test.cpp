// The shader's lookup against the CPU's expansion, pel for pel, in an off-screen context on
// whatever GL this machine has (Mesa's llvmpipe on a machine without a GPU).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/expand.h"
#include "presenter/gl/egl_surface.h"
#include "presenter/gl/index_renderer.h"

namespace {

// An off-screen GLES 2 context with a pbuffer of width x height, current while it lives.
class Offscreen {
 public:
  Offscreen(int width, int height) {
    display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
      problem_ = "no surfaceless EGL display";
      return;
    }
    const auto wanted = platform::presenter::gl::WantedConfig(EGL_PBUFFER_BIT);
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglBindAPI(EGL_OPENGL_ES_API) ||
        !eglChooseConfig(display_, wanted.data(), &config, 1, &count) || count < 1) {
      problem_ = "no pbuffer config of 8 bits a primary";
      return;
    }
    context_ = platform::presenter::gl::CreateEs2Context(display_, config);
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, size);
    if (context_ == EGL_NO_CONTEXT || surface_ == EGL_NO_SURFACE ||
        !eglMakeCurrent(display_, surface_, surface_, context_)) {
      problem_ = "no GLES 2 context on a pbuffer";
    }
  }
  ~Offscreen() {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    eglReleaseThread();
  }
  const std::string& problem() const { return problem_; }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  std::string problem_;
};

// The pels the GL drew over width x height, top row first, as 0x00RRGGBB.
std::vector<ULONG> ReadBack(int width, int height) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  // No padding between rows, as the index into rgba below assumes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<ULONG> out(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // GL's row 0 is the bottom one: with height 4, y 0 goes to row 3 of out. The bytes 0x12,
      // 0x34, 0x56 become 0x123456, and alpha is dropped.
      out[static_cast<std::size_t>(height - 1 - y) * width + x] =
          static_cast<ULONG>(p[0]) << 16 | static_cast<ULONG>(p[1]) << 8 | p[2];
    }
  }
  return out;
}

// What the CPU's expansion shows for the same indices and colours in a window of width x height:
// the picture at the bottom-left corner, the window colour beyond it.
std::vector<ULONG> Expanded(const std::vector<BYTE>& indices, int pictureWidth, int pictureHeight,
                            const std::array<ULONG, 256>& lookup, int width, int height,
                            ULONG blank) {
  std::vector<ULONG> out(static_cast<std::size_t>(width) * height, blank);
  // Rows of window colour over the picture: 97 - 90 = 7 for the 120x90 picture in 131x97, so its
  // first pel lands at 7 * 131 = 917. The picture must fit the window, or this turns negative and
  // wraps in the cast below.
  const int above = height - pictureHeight;
  // The target's stride is the window's width in bytes, not the picture's, so the pels to the
  // right of a narrower picture keep the blank colour.
  platform::graphics::Expand({&lookup, indices.data(), static_cast<std::size_t>(pictureWidth),
                              out.data() + static_cast<std::size_t>(above) * width,
                              static_cast<std::size_t>(width) * sizeof(ULONG),
                              static_cast<std::size_t>(pictureWidth),
                              static_cast<std::size_t>(pictureHeight)});
  return out;
}

// Every index value, every colour a random one, in pictures narrow, wide (past the 2048 pels a
// half-precision coordinate would keep exactly) and smaller than the surface: the GL's pels are
// the expansion's, one by one, with two tables in turn on the same indices.
TEST(IndexRenderer, DrawsExactlyWhatTheExpansionMakes) {
  struct Case {
    int pictureWidth, pictureHeight, width, height;
    int padding;  // bytes after each row, as the pels are lent
  };
  const Case cases[] = {
      {257, 161, 257, 161, 0}, {4103, 3, 4103, 3, 0}, {120, 90, 131, 97, 0}, {120, 90, 120, 90, 9}};
  std::mt19937 random(19);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) + " in " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    Offscreen offscreen(c.width, c.height);
    if (!offscreen.problem().empty()) GTEST_SKIP() << offscreen.problem();
    platform::presenter::gl::IndexRenderer renderer;
    std::string why;
    ASSERT_TRUE(renderer.Init(&why)) << why;
    std::vector<BYTE> indices(static_cast<std::size_t>(c.pictureWidth) * c.pictureHeight);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      indices[i] = static_cast<BYTE>(i < 256 ? i : random());
    }
    const std::size_t stride = static_cast<std::size_t>(c.pictureWidth + c.padding);
    std::vector<BYTE> lent(stride * c.pictureHeight, 0xA5);
    for (int y = 0; y < c.pictureHeight; ++y) {
      std::copy_n(indices.data() + static_cast<std::size_t>(y) * c.pictureWidth, c.pictureWidth,
                  lent.data() + y * stride);
    }
    ASSERT_TRUE(renderer.SetIndices({lent.data(), c.pictureWidth, c.pictureHeight, stride}, &why))
        << why;
    EXPECT_EQ(renderer.width(), c.pictureWidth);
    EXPECT_EQ(renderer.height(), c.pictureHeight);
    const ULONG blank = 0xFFFFFF;
    for (int turn = 0; turn < 2; ++turn) {
      std::array<ULONG, 256> lookup;
      for (ULONG& colour : lookup) colour = static_cast<ULONG>(random()) & 0xFFFFFF;
      renderer.SetLookup(lookup);
      ASSERT_TRUE(renderer.Draw(c.width, c.height, blank, true, &why)) << why;
      const std::vector<ULONG> drawn = ReadBack(c.width, c.height);
      const std::vector<ULONG> expected =
          Expanded(indices, c.pictureWidth, c.pictureHeight, lookup, c.width, c.height, blank);
      std::size_t wrong = 0, first = drawn.size();
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i] != expected[i]) {
          if (wrong++ == 0) first = i;
        }
      }
      EXPECT_EQ(wrong, 0u) << "turn " << turn << ": first at pel " << first % c.width << ","
                           << first / c.width << " (top row 0): " << std::hex
                           << (first < drawn.size() ? drawn[first] : 0) << " for "
                           << (first < drawn.size() ? expected[first] : 0);
    }
    renderer.Release();
  }
}

// A resize of one side only, growing and shrinking, each way: the texture takes the new size and
// every pel is the new picture's (not a part of the old texture, nor a refusal).
TEST(IndexRenderer, AResizeOfOneSideShowsTheNewPicture) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{40, 30}, {40, 50}, {70, 50}, {70, 20}, {30, 20}, {30, 45}};
  Offscreen offscreen(70, 50);
  if (!offscreen.problem().empty()) GTEST_SKIP() << offscreen.problem();
  platform::presenter::gl::IndexRenderer renderer;
  std::string why;
  ASSERT_TRUE(renderer.Init(&why)) << why;
  std::mt19937 random(23);
  std::array<ULONG, 256> lookup;
  for (ULONG& colour : lookup) colour = static_cast<ULONG>(random()) & 0xFFFFFF;
  renderer.SetLookup(lookup);
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    std::vector<BYTE> indices(static_cast<std::size_t>(size.width) * size.height);
    for (BYTE& index : indices) index = static_cast<BYTE>(random());
    ASSERT_TRUE(renderer.SetIndices(
        {indices.data(), size.width, size.height, static_cast<std::size_t>(size.width)}, &why))
        << why;
    ASSERT_TRUE(renderer.Draw(size.width, size.height, 0xFFFFFF, true, &why)) << why;
    const std::vector<ULONG> expected =
        Expanded(indices, size.width, size.height, lookup, size.width, size.height, 0xFFFFFF);
    const std::vector<ULONG> drawn = ReadBack(size.width, size.height);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) wrong += drawn[i] != expected[i];
    EXPECT_EQ(wrong, 0u) << "pels not the new picture's";
  }
  renderer.Release();
}

// A client without pels shows its blank colour, not the picture the textures still hold.
TEST(IndexRenderer, WithoutAPictureEveryPelIsBlank) {
  Offscreen offscreen(5, 4);
  if (!offscreen.problem().empty()) GTEST_SKIP() << offscreen.problem();
  platform::presenter::gl::IndexRenderer renderer;
  std::string why;
  ASSERT_TRUE(renderer.Init(&why)) << why;
  std::vector<BYTE> indices(5 * 4, 3);
  ASSERT_TRUE(renderer.SetIndices({indices.data(), 5, 4, 5}, &why)) << why;
  std::array<ULONG, 256> lookup{};
  lookup[3] = 0x123456;
  renderer.SetLookup(lookup);
  ASSERT_TRUE(renderer.Draw(5, 4, 0xFEDCBA, true, &why)) << why;
  EXPECT_EQ(ReadBack(5, 4), std::vector<ULONG>(5 * 4, 0x123456));
  ASSERT_TRUE(renderer.Draw(5, 4, 0xFEDCBA, false, &why)) << why;
  EXPECT_EQ(ReadBack(5, 4), std::vector<ULONG>(5 * 4, 0xFEDCBA));
  renderer.Release();
}

// A picture larger than the GL takes is refused, and the one before it stands.
TEST(IndexRenderer, RefusesAPictureLargerThanTheGlTakes) {
  Offscreen offscreen(8, 8);
  if (!offscreen.problem().empty()) GTEST_SKIP() << offscreen.problem();
  platform::presenter::gl::IndexRenderer renderer;
  std::string why;
  ASSERT_TRUE(renderer.Init(&why)) << why;
  std::vector<BYTE> small(4, 1);
  ASSERT_TRUE(renderer.SetIndices({small.data(), 2, 2, 2}, &why)) << why;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  EXPECT_FALSE(renderer.SetIndices({small.data(), largest + 1, 1, 2}, &why));
  EXPECT_NE(why.find("larger than"), std::string::npos) << why;
  EXPECT_EQ(renderer.width(), 2);
  EXPECT_EQ(renderer.height(), 2);
  renderer.Release();
}

}  // namespace

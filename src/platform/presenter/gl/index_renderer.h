// The colour lookup on the GPU: the client's indices in an 8-bit texture, its 256 colours in a
// 256x1 texture, and one quad over the client whose fragments look each index up. Sampled
// nearest, with no blending, dithering or colour-space conversion, so that every pel is exactly
// the colour the table gives its index, as the CPU's expansion makes it.
//
// OpenGL ES 2.0, in whatever context is current when it is made and used.
#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <string>

#include "driver/driver.h"

namespace platform::presenter::gl {

using driver::Pels;

class IndexRenderer {
 public:
  // Compiles the program and makes the textures; false with *why when the context cannot.
  bool Init(std::string* why);
  // Deletes what Init made; the context must be current.
  void Release();

  // The picture from now on. False, keeping the one before, when the texture cannot take it
  // (larger than the GL or the shader's precision takes, or its memory ran out).
  bool SetIndices(const Pels& indices, std::string* why);
  // The colours the indices show from now on (0x00RRGGBB): 1 KiB to the GPU.
  void SetLookup(const std::array<ULONG, 256>& lookup);
  // Clears the surface to blankRgb and, with picture, draws the picture over width x height
  // pels from the surface's bottom-left corner. False with *why on a GL error.
  bool Draw(int width, int height, ULONG blankRgb, bool picture, std::string* why);

  // The size of the picture SetIndices took last (0 x 0 before).
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  GLuint program_ = 0;
  GLuint corners_ = 0;  // the quad's corners, 0 or 1 each way
  GLuint indices_ = 0;
  GLuint lookup_ = 0;
  GLint sizeUniform_ = -1;
  GLint surfaceUniform_ = -1;
  GLint maxSide_ = 0;  // what the GL and the fragment shader's precision take exactly
  int width_ = 0;
  int height_ = 0;
  int textureWidth_ = 0;  // as allocated
  int textureHeight_ = 0;
};

}  // namespace platform::presenter::gl

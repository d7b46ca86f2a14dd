#include "presenter/gl/index_renderer.h"

#include <algorithm>
#include <cstdio>

namespace platform::presenter::gl {
namespace {

// Positions in pels: the varying carries the pel's centre, (x + 0.5, rows from the top + 0.5),
// which the texture's nearest sample maps to exactly that pel's index.
constexpr const char* kVertexShader = R"(
attribute vec2 corner;
uniform vec2 size;     // the picture, in pels
uniform vec2 surface;  // the surface, in pels
varying vec2 pel;
void main() {
  vec2 p = corner * size;
  pel = vec2(p.x, size.y - p.y);
  gl_Position = vec4(p / surface * 2.0 - 1.0, 0.0, 1.0);
}
)";

// An index i is the texel value i / 255; the lookup's texel i has its centre at (i + 0.5) / 256.
constexpr const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D indices;
uniform sampler2D lookup;
uniform vec2 size;
varying vec2 pel;
void main() {
  float index = texture2D(indices, pel / size).r;
  gl_FragColor = vec4(texture2D(lookup, vec2((index * 255.0 + 0.5) / 256.0, 0.5)).rgb, 1.0);
}
)";

// Returns 0 with the compiler's log in *why on failure, the shader already deleted, so the caller
// has nothing to clean up for it.
GLuint Compile(GLenum kind, const char* source, std::string* why) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char log[512] = "";
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  *why = std::string("a shader does not compile: ") + log;
  glDeleteShader(shader);
  return 0;
}

// The new texture stays bound on the active unit, so the caller selects the unit first and can
// allocate storage straight after.
GLuint MakeTexture() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Clamped: textures of any size (ES 2 repeats only powers of two).
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// Reports the first pending error and drains the others, so that the next check does not blame its
// own step for them. An empty string means no error.
std::string GlError(const char* what) {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return {};
  while (glGetError() != GL_NO_ERROR) {
  }
  char text[128];
  if (error == GL_OUT_OF_MEMORY) {
    std::snprintf(text, sizeof text, "%s (GL_OUT_OF_MEMORY)", what);
  } else {
    std::snprintf(text, sizeof text, "%s (GL error 0x%x)", what, static_cast<unsigned>(error));
  }
  return text;
}

// Picks one byte of the colour as 0 to 1: for 0x00336699 and shift 16 it takes 0x33, 51 / 255 =
// 0.2.
float Unit(ULONG rgb, int shift) {
  return static_cast<float>((rgb >> shift) & 0xFF) / 255.0f;
}

// The program of the two shaders, or 0 with why said.
GLuint LinkProgram(std::string* why) {
  GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader, why);
  GLuint fragment = vertex != 0 ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, why) : 0;
  if (fragment == 0) {
    if (vertex != 0) glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glBindAttribLocation(program, 0, "corner");
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) return program;
  glDeleteProgram(program);
  *why = "the shaders do not link";
  return 0;
}

// The longest side a picture may have: a texture's, and one where the texel a fragment samples is
// exact, which holds while the pel's coordinate keeps a few bits below the point: a side of
// 2^(mantissa bits - 2) pels.
GLint MaxExactSide() {
  GLint range[2] = {0, 0}, precision = 0;
  glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
  if (precision == 0) {
    glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_MEDIUM_FLOAT, range, &precision);
  }
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  return std::min<GLint>(maxTexture, precision >= 2 ? 1 << std::min(precision - 2, 30) : 0);
}

}  // namespace

bool IndexRenderer::Init(std::string* why) {
  program_ = LinkProgram(why);
  if (program_ == 0) return false;
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "indices"), 0);
  glUniform1i(glGetUniformLocation(program_, "lookup"), 1);
  sizeUniform_ = glGetUniformLocation(program_, "size");
  surfaceUniform_ = glGetUniformLocation(program_, "surface");

  maxSide_ = MaxExactSide();

  const GLfloat corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
  glGenBuffers(1, &corners_);
  glBindBuffer(GL_ARRAY_BUFFER, corners_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);

  glActiveTexture(GL_TEXTURE1);
  lookup_ = MakeTexture();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glActiveTexture(GL_TEXTURE0);
  indices_ = MakeTexture();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Exact colours: no dithering (on by default), no blending, nothing but the quad.
  glDisable(GL_DITHER);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  *why = GlError("the textures cannot be made");
  return why->empty();
}

// Zeroing the names makes a second call do nothing.
void IndexRenderer::Release() {
  if (indices_ != 0) glDeleteTextures(1, &indices_);
  if (lookup_ != 0) glDeleteTextures(1, &lookup_);
  if (corners_ != 0) glDeleteBuffers(1, &corners_);
  if (program_ != 0) glDeleteProgram(program_);
  indices_ = lookup_ = corners_ = program_ = 0;
}

bool IndexRenderer::SetIndices(const Pels& view, std::string* why) {
  if (view.width > maxSide_ || view.height > maxSide_) {
    char text[96];
    std::snprintf(text, sizeof text, "a client of %dx%d is larger than the GL draws exactly (%d)",
                  static_cast<int>(view.width), static_cast<int>(view.height), maxSide_);
    *why = text;
    return false;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, indices_);
  const int w = static_cast<int>(view.width), h = static_cast<int>(view.height);
  // Rows one after the other as they lie, where they lie so; else one at a time (GL ES 2 takes
  // no stride).
  const bool packed = view.stride == static_cast<std::size_t>(w);
  bool uploaded = false;
  if (w != textureWidth_ || h != textureHeight_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 packed ? view.indices : nullptr);
    textureWidth_ = w;
    textureHeight_ = h;
    uploaded = packed;
  }
  if (!uploaded && w > 0 && h > 0) {
    if (packed) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_LUMINANCE, GL_UNSIGNED_BYTE, view.indices);
    } else {
      for (int y = 0; y < h; ++y) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                        view.indices + static_cast<std::size_t>(y) * view.stride);
      }
    }
  }
  *why = GlError("the indices do not fit in a texture");
  if (!why->empty()) {
    textureWidth_ = textureHeight_ = width_ = height_ = 0;
    return false;
  }
  width_ = w;
  height_ = h;
  return true;
}

void IndexRenderer::SetLookup(const std::array<ULONG, 256>& lookup) {
  // Bytes in the texture's order, whatever the host's: red, green, blue, opaque.
  std::array<unsigned char, 256 * 4> texels;
  for (std::size_t i = 0; i < lookup.size(); ++i) {
    // 0x00FF8040 becomes the bytes FF 80 40 FF.
    texels[i * 4 + 0] = static_cast<unsigned char>(lookup[i] >> 16);
    texels[i * 4 + 1] = static_cast<unsigned char>(lookup[i] >> 8);
    texels[i * 4 + 2] = static_cast<unsigned char>(lookup[i]);
    texels[i * 4 + 3] = 0xFF;
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, lookup_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // Errors are not checked here; one would surface at the next check, in SetIndices or Draw.
  glActiveTexture(GL_TEXTURE0);
}

bool IndexRenderer::Draw(int width, int height, ULONG blankRgb, bool picture, std::string* why) {
  glViewport(0, 0, width, height);
  glClearColor(Unit(blankRgb, 16), Unit(blankRgb, 8), Unit(blankRgb, 0), 1.0f);
  // The clear ignores the viewport and, with the scissor test off, covers the whole surface.
  glClear(GL_COLOR_BUFFER_BIT);
  if (picture && width_ > 0 && height_ > 0) {
    glUseProgram(program_);
    // The quad keeps the picture's own size rather than stretching: 320x200 on a 640x400 surface
    // spans -1 to 0 both ways, the bottom-left quarter, and the rest stays blank.
    glUniform2f(sizeUniform_, static_cast<float>(width_), static_cast<float>(height_));
    glUniform2f(surfaceUniform_, static_cast<float>(width), static_cast<float>(height));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  *why = GlError("drawing failed");
  return why->empty();
}

}  // namespace platform::presenter::gl

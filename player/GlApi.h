// The OpenGL calls of the keyframe texture cache and its uploads, behind a
// small interface: the cache's choices and the bytes it hands over run
// without a GL context, against a recorder, and through QtGlApi (GlCompositor.h)
// in the program. Every call acts on GL_TEXTURE_2D of the current context.
#pragma once

#include <cstdint>

namespace player {

class GlApi {
 public:
  // The GL enumerants these calls take, as GL 1.1 numbers them.
  static constexpr uint32_t kTextureWrapS = 0x2802;
  static constexpr uint32_t kTextureWrapT = 0x2803;
  static constexpr uint32_t kTextureMagFilter = 0x2800;
  static constexpr uint32_t kTextureMinFilter = 0x2801;
  static constexpr int kRepeat = 0x2901;
  static constexpr int kClamp = 0x2900;
  static constexpr int kLinear = 0x2601;
  static constexpr int kNearest = 0x2600;
  static constexpr uint32_t kUnpackAlignment = 0x0CF5;
  static constexpr uint32_t kUnpackRowLength = 0x0CF2;
  static constexpr uint32_t kUnpackSkipRows = 0x0CF3;
  static constexpr uint32_t kUnpackSkipPixels = 0x0CF4;
  static constexpr int kRgb5 = 0x8050;
  static constexpr int kRgb8 = 0x8051;

  virtual ~GlApi() = default;
  virtual void GenTextures(int count, uint32_t* names) = 0;
  virtual void DeleteTextures(int count, const uint32_t* names) = 0;
  virtual void BindTexture(uint32_t name) = 0;
  virtual void TexParameter(uint32_t parameter, int value) = 0;
  virtual void PixelStore(uint32_t parameter, int value) = 0;
  // Level 0, no border, pixels as GL_RGB unsigned bytes (null: storage only).
  virtual void TexImage(int internalFormat, int width, int height, const void* pixels) = 0;
  virtual void TexSubImage(int x, int y, int width, int height, const void* pixels) = 0;
};

}  // namespace player

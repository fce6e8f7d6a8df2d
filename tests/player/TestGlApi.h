// A recorder of the GL calls of the texture cache: what the tests of the
// cache and the compositor check instead of a GL context.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "player/GlApi.h"

namespace player {

// Records what the cache asks of GL; texture names count from 1.
class RecordingGlApi : public GlApi {
 public:
  struct Image {
    bool sub = false;
    int internalFormat = 0;  // TexImage only
    int x = 0, y = 0, width = 0, height = 0;
    uint32_t texture = 0;
    std::vector<uint8_t> pixels;  // empty for storage only
  };

  void GenTextures(int count, uint32_t* names) override {
    for (int i = 0; i < count; ++i) names[i] = ++lastName;
    calls.push_back("gen " + std::to_string(count));
  }
  void DeleteTextures(int count, const uint32_t* names) override {
    std::string text = "delete";
    for (int i = 0; i < count; ++i) text += " " + std::to_string(names[i]);
    calls.push_back(text);
  }
  void BindTexture(uint32_t name) override {
    bound = name;
    calls.push_back("bind " + std::to_string(name));
  }
  void TexParameter(uint32_t parameter, int value) override { parameters[parameter] = value; }
  void PixelStore(uint32_t parameter, int value) override { parameters[parameter] = value; }
  void TexImage(int internalFormat, int width, int height, const void* pixels) override {
    Record(false, internalFormat, 0, 0, width, height, pixels);
  }
  void TexSubImage(int x, int y, int width, int height, const void* pixels) override {
    Record(true, 0, x, y, width, height, pixels);
  }

  std::vector<std::string> calls;
  std::vector<Image> images;
  std::map<uint32_t, int> parameters;
  uint32_t bound = 0;
  uint32_t lastName = 0;

 private:
  void Record(bool sub, int format, int x, int y, int width, int height, const void* pixels) {
    Image image{sub, format, x, y, width, height, bound, {}};
    if (pixels) {
      // Rows of width x 3 bytes padded to 4, as the unpack alignment says.
      const size_t pitch = (size_t(width) * 3 + 3) & ~size_t(3);
      const auto* bytes = static_cast<const uint8_t*>(pixels);
      image.pixels.assign(bytes, bytes + pitch * size_t(height));
    }
    images.push_back(image);
    calls.push_back(std::string(sub ? "sub " : "image ") + std::to_string(x) + "," +
                    std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height) +
                    (pixels ? "" : " empty"));
  }
};

}  // namespace player

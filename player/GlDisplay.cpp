#include "player/GlDisplay.h"

#include <QOpenGLFunctions_1_1>
#include <string_view>
#include <vector>

namespace player {

bool SetGlViewport(QOpenGLFunctions_1_1* gl, int width, int height) {
  gl->glViewport(0, 0, width, height == 0 ? 1 : height);
  gl->glMatrixMode(GL_PROJECTION);
  gl->glLoadIdentity();
  gl->glMatrixMode(GL_MODELVIEW);
  gl->glLoadIdentity();
  bool outOfMemory = false;
  // A lost context keeps answering with an error; a bounded drain suffices.
  for (int i = 0; i < 64; ++i) {
    const GLenum error = gl->glGetError();
    if (error == GL_NO_ERROR) break;
    outOfMemory |= error == GL_OUT_OF_MEMORY;
  }
  return outOfMemory;
}

void BeginGlFrame(QOpenGLFunctions_1_1* gl, int keyframeWidth, int keyframeHeight, int viewWidth,
                  int viewHeight, double spin) {
  gl->glDisable(GL_DEPTH_TEST);
  gl->glEnable(GL_COLOR_MATERIAL);
  gl->glDisable(GL_LIGHTING);
  // Blending with the source alpha writes the framebuffer's alpha too: keep
  // it opaque, so that the window never shows through and read-backs do not
  // depend on it.
  gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  gl->glClearColor(0, 0, 0, 1);
  gl->glClear(GL_COLOR_BUFFER_BIT);
  gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  gl->glMatrixMode(GL_MODELVIEW);
  gl->glLoadIdentity();
  const float a = float(keyframeHeight) / float(keyframeWidth);
  const float c = float(viewHeight) / float(viewWidth);
  const float angle = float(spin);
  if (c > a) {
    gl->glScalef(c, 1, 1);
    gl->glRotatef(angle, 0, 0, 1);
    gl->glScalef(1 / a, 1, 1);
  } else {
    gl->glScalef(1, 1 / c, 1);
    gl->glRotatef(angle, 0, 0, 1);
    gl->glScalef(1, a, 1);
  }
}

bool ReadGlFrame(QOpenGLFunctions_1_1* gl, int width, int height,
                 framework::AbstractBitmap* target) {
  if (!target->Create(width, height, 3)) return false;
  // Four bytes a pixel is the framebuffer's own form: read as it is, it is
  // copied, where three would be converted pixel by pixel.
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (int y = 0; y < height; ++y) {
    // GL's rows run bottom-up.
    const uint8_t* in = rgba.data() + size_t(height - 1 - y) * size_t(width) * 4;
    uint8_t* out = target->GetRow(y);
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return true;
}

std::string OpenGlInformationText(const char* vendor, const char* renderer, const char* version,
                                  const char* extensions) {
  std::string text = "\r\n\tGL Information:\r\n";
  const struct {
    const char* label;
    const char* value;
  } lines[] = {{"Vendor: ", vendor}, {"Renderer: ", renderer}, {"Version: ", version}};
  for (const auto& line : lines) {
    if (line.value) text += std::string(line.label) + line.value + "\r\n";
  }
  text += "\r\n\tGL extensions:\r\n";
  // The driver separates the names by blanks.
  bool first = true;
  for (std::string_view rest = extensions ? extensions : ""; !rest.empty();) {
    const size_t blank = rest.find(' ');
    const std::string_view name = rest.substr(0, blank);
    if (!name.empty()) {
      if (!first) text += ", ";
      text += name;
      first = false;
    }
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  return text + "\r\n";
}

}  // namespace player

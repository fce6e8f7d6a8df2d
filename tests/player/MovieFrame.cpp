// Writes the frame the player's renderer draws of a movie at a zoom and an
// output size, as a PNG: the picture a test compares with what the player
// shows on the screen.
//
// Usage: movie_frame <movie.kvz> <zoom> <width> <height> <out.png> [plain]
// "plain" draws with the nearest pixel instead of bilinear blending.
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/StreamIOFile.h"
#include "player/TweenRenderer.h"
#include "player/ZoomMovie.h"

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: movie_frame <movie.kvz> <zoom> <width> <height> <out.png> [plain]\n");
    return 2;
  }
  framework::StreamIOFile file(argv[1], framework::AbstractFile::kModeRead);
  player::ZoomMovie movie;
  std::string message;
  if (file.error || movie.ReadHeader(&file, &message) != player::ZoomMovie::kDone) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], message.c_str());
    return 1;
  }
  while (movie.loadedCount < movie.frameCount &&
         movie.ReadNextFrame(&file, &message) == player::ZoomMovie::kDone) {
  }
  movie.WriteBackInnerPixels();
  player::RenderSettings settings;
  settings.softwareBilinear2 = !(argc > 6 && std::string(argv[6]) == "plain");
  player::TweenRenderer renderer(settings);
  renderer.outputWidth = std::atoi(argv[3]);
  renderer.outputHeight = std::atoi(argv[4]);
  if (!renderer.DrawFrame(movie.Keyframes(), movie.Anchors(), std::strtod(argv[2], nullptr),
                          movie.loadedCount, 0)) {
    std::fprintf(stderr, "nothing drawn\n");
    return 1;
  }
  framework::Bitmap& out = renderer.Output();
  QImage image(out.width, out.height, QImage::Format_RGB32);
  for (int y = 0; y < out.height; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < out.width; ++x) {
      uint8_t bgr[4];
      out.GetPixelRGB(bgr, x, y);  // through the colour table of 8-bit frames
      line[x] = qRgb(bgr[2], bgr[1], bgr[0]);
    }
  }
  return image.save(QString::fromLocal8Bit(argv[5]), "PNG") ? 0 : 1;
}

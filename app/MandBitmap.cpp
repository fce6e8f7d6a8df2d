#include "app/MandBitmap.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/VariousSettings.h"
#include "framework/EventTrace.h"
#include "framework/VerticalBlank.h"
#include "framework/ui/BitmapDrawing.h"

namespace app {

namespace {

using framework::AbstractBitmap;
using framework::Bitmap;

// A pixel coordinate or size from a double, truncated toward zero as C does,
// but kept well inside int (and NaN made 0) so that a wild scale factor never
// turns into undefined behaviour.
int ToPixel(double value) {
  if (!(value == value)) return 0;
  constexpr double kLimit = double(1 << 30);
  return int(std::clamp(value, -kLimit, kLimit));
}

// An 8-bit helper image must show the same colours as the picture it holds a
// copy of: in palette mode both follow the shared palette, otherwise the
// table is copied.
void MatchColours(AbstractBitmap& target, AbstractBitmap& like) {
  target.SetPaletteMode(like.paletteMode);
  if (!like.paletteMode && like.bytesPerPixel == 1) {
    if (const framework::ColourTableEntry* table = like.GetColourTable()) {
      target.SetColourTable(table, 256);
    }
  }
}

// A bitmap of the display bitmap's size, depth and colours, or null when its
// memory cannot be had.
std::unique_ptr<Bitmap> MakeLike(AbstractBitmap& like) {
  std::unique_ptr<Bitmap> made;
  try {
    made = std::make_unique<Bitmap>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!made->Create(like.width, like.height, like.bytesPerPixel)) return nullptr;
  MatchColours(*made, like);
  return made;
}

}  // namespace

MandBitmap::MandBitmap() {
  SetPaletteMode(true);
}

MandBitmap::~MandBitmap() = default;

void MandBitmap::FillOutside(QPainter& dc, int left, int top, int w, int h) const {
  const int64_t right = std::clamp<int64_t>(int64_t(left) + w, 0, width);
  const int64_t bottom = std::clamp<int64_t>(int64_t(top) + h, 0, height);
  const int64_t l = std::clamp<int64_t>(left, 0, width);
  const int64_t t = std::clamp<int64_t>(top, 0, height);
  auto black = [&dc](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (x1 > x0 && y1 > y0)
      dc.fillRect(QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)), Qt::black);
  };
  black(0, 0, l, height);
  black(right, 0, width, height);
  black(l, 0, right, t);
  black(l, bottom, right, height);
}

void MandBitmap::FillOutside(AbstractBitmap& target, int left, int top, int w, int h) {
  if (!target.IsValid()) return;
  const int64_t width = target.width, height = target.height;
  const int64_t right = std::clamp<int64_t>(int64_t(left) + w, 0, width);
  const int64_t bottom = std::clamp<int64_t>(int64_t(top) + h, 0, height);
  const int64_t l = std::clamp<int64_t>(left, 0, width);
  const int64_t t = std::clamp<int64_t>(top, 0, height);
  const size_t pixel = size_t(target.bytesPerPixel);
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = target.GetRow(int(y));
    if (y < t || y >= bottom || l >= right) {
      std::memset(row, 0, size_t(width) * pixel);
      continue;
    }
    std::memset(row, 0, size_t(l) * pixel);
    std::memset(row + right * int64_t(pixel), 0, size_t(width - right) * pixel);
  }
}

framework::Bitmap* MandBitmap::Scratch() {
  if (!IsValid()) return nullptr;
  if (scratch_ && scratch_->width == width && scratch_->height == height &&
      scratch_->bytesPerPixel == bytesPerPixel && scratch_->IsValid()) {
    MatchColours(*scratch_, *this);
    return scratch_.get();
  }
  scratch_ = MakeLike(*this);
  return scratch_.get();
}

void MandBitmap::DropScratch() {
  scratch_.reset();
}

void MandBitmap::ClearAndDraw(QPainter* dc) {
  Clear();
  if (dc) framework::ui::Draw(*this, *dc);
}

void MandBitmap::PreviewScroll(QPainter* dc, int dx, int dy) {
  if (!IsValid()) return;
  // CopyRect runs against the direction of the move within one bitmap.
  CopyRect(this, dx, dy, width, height, 0, 0);
  FillOutside(*this, dx, dy, width, height);
  // The bitmap now holds exactly what the window must show.
  if (dc) framework::ui::Draw(*this, *dc);
}

void MandBitmap::PreviewScale(QPainter* dc, int x, int y, double s, bool commit) {
  Bitmap* scratch = Scratch();
  if (!scratch) return;
  const int left = ToPixel(x - x * s);
  const int top = ToPixel(y - y * s);
  const int w = ToPixel(width * s);
  const int h = ToPixel(height * s);
  if (commit || !dc) {
    // The committed picture needs the whole rectangle, not only what the
    // window's clip box lets through.
    ScaleInto(scratch, left, top, w, h, width, height, nullptr);
    if (dc) framework::ui::DrawPart(*scratch, *dc, left, top, w, h, left, top);
  } else {
    framework::ui::ScaleAndDraw(*this, *scratch, *dc, left, top, w, h, width, height);
  }
  if (dc) FillOutside(*dc, left, top, w, h);
  if (!commit) return;
  FillOutside(*scratch, left, top, w, h);
  scratch->CopyTo(this);
  DropScratch();
}

void MandBitmap::PreviewRotate(QPainter* dc, double angle, bool commit) {
  Bitmap* scratch = Scratch();
  if (!scratch) return;
  // Screen y points down, so the picture turns the other way round.
  RotateInto(scratch, width * 0.5, height * 0.5, -angle);
  if (dc) framework::ui::Draw(*scratch, *dc);
  if (!commit) return;
  scratch->CopyTo(this);
  DropScratch();
}

bool MandBitmap::PrepareZoom(int srcX, int srcY, int dstX, int dstY, double factor) {
  zoomSource_.reset();
  if (!IsValid()) return false;
  zoomSource_ = MakeLike(*this);
  if (!zoomSource_) return false;
  CopyTo(zoomSource_.get());
  const int left = ToPixel(dstX - srcX * factor);
  const int top = ToPixel(dstY - srcY * factor);
  const int w = ToPixel(width * factor);
  const int h = ToPixel(height * factor);
  zoomSource_->ScaleInto(this, left, top, w, h, width, height, nullptr);
  FillOutside(*this, left, top, w, h);
  return true;
}

int ZoomFrameCount(int zoomSpeed, bool wheel) {
  const double k = wheel ? 0.35 : 1.0;
  return std::max(5, ToPixel((30 - 5 * zoomSpeed) * k));
}

ZoomFrame ZoomFrameAt(int width, int height, int srcX, int srcY, int dstX, int dstY, double factor,
                      int i, int n, bool twoImage) {
  const double t = double(i) / n;
  double s = std::pow(factor, t);
  if (twoImage) s *= 2;
  ZoomFrame frame;
  frame.scale = s;
  frame.width = std::max(1, ToPixel(width * s + 0.5));
  frame.height = std::max(1, ToPixel(height * s + 0.5));
  frame.left = ToPixel((dstX - srcX) * t + srcX - srcX * s);
  frame.top = ToPixel((dstY - srcY) * t + srcY - srcY * s);
  return frame;
}

void AnimateZoom(MandBitmap& bitmap, QPainter* dc, const std::function<void()>& present, int srcX,
                 int srcY, int dstX, int dstY, double factor, bool finalFrame, bool wheel,
                 std::shared_mutex* paintLock) {
  framework::EtwScope scope("Zoom bitmap");
  if (!bitmap.IsValid()) {
    bitmap.DropScratch();
    bitmap.zoomSource_.reset();
    return;
  }

  const int width = bitmap.width, height = bitmap.height;
  Bitmap* const copy = bitmap.zoomSource_.get();
  AbstractBitmap* source = copy ? static_cast<AbstractBitmap*>(copy) : &bitmap;
  const engine::VariousSettings& settings = engine::ProgramSettings();
  const int n = ZoomFrameCount(settings.zoomSpeed, wheel);

  // Zooming out by exactly 2 shows the sharp old picture shrinking inside the
  // display bitmap, whose border the restarted workers are already filling.
  std::unique_ptr<Bitmap> offscreen;
  if (copy && factor == 0.5) offscreen = MakeLike(bitmap);
  const bool twoImage = offscreen != nullptr;
  if (twoImage) source = &bitmap;
  // The program's own stretch replaces the painter's for palette pictures;
  // the two-image mode composes with it anyway and needs no scratch.
  Bitmap* const scratch =
      !twoImage && settings.customZoom && bitmap.bytesPerPixel == 1 ? bitmap.Scratch() : nullptr;

  const int last = finalFrame ? n : n - 1;
  for (int i = 1; i <= last; ++i) {
    const ZoomFrame f = ZoomFrameAt(width, height, srcX, srcY, dstX, dstY, factor, i, n, twoImage);
    framework::EtwPrintf("Drawing stretched bitmap at %1.3f magnification", f.scale);
    const bool intoBitmap = finalFrame && i == last;

    if (twoImage) {
      // Composed on the off-screen image with the program's own scaling, then
      // shown in one piece.
      {
        // The source is the display bitmap the workers are painting into.
        std::unique_lock<std::shared_mutex> hold;
        if (paintLock) hold = std::unique_lock(*paintLock);
        source->ScaleInto(offscreen.get(), f.left, f.top, f.width, f.height, width, height,
                          nullptr);
      }
      MandBitmap::FillOutside(*offscreen, f.left, f.top, f.width, f.height);
      const double t = double(i) / n;
      const double s2 = f.scale * 0.5;
      framework::EtwPrintf("Drawing second bitmap at %1.3f magnification", s2);
      const int w2 = ToPixel(width * s2);
      const int h2 = ToPixel(height * s2);
      const int left2 = ToPixel((dstX - srcX) * t + srcX - srcX * s2);
      const int top2 = ToPixel((dstY - srcY) * t + srcY - srcY * s2);
      copy->ScaleInto(offscreen.get(), left2, top2, w2, h2, width, height, nullptr);
      if (dc) framework::ui::Draw(*offscreen, *dc);
      if (intoBitmap) offscreen->CopyTo(&bitmap);
    } else if (scratch) {
      if (dc && !intoBitmap) {
        framework::ui::ScaleAndDraw(*source, *scratch, *dc, f.left, f.top, f.width, f.height, width,
                                    height);
      } else if (intoBitmap) {
        // The frame must be whole in scratch, whatever the window clips.
        source->ScaleInto(scratch, f.left, f.top, f.width, f.height, width, height, nullptr);
        if (dc) {
          framework::ui::DrawPart(*scratch, *dc, f.left, f.top, f.width, f.height, f.left, f.top);
        }
      }
      if (intoBitmap) {
        scratch->CopyRect(&bitmap, f.left, f.top, f.width, f.height, f.left, f.top);
        MandBitmap::FillOutside(bitmap, f.left, f.top, f.width, f.height);
      }
      if (dc) bitmap.FillOutside(*dc, f.left, f.top, f.width, f.height);
    } else {
      if (dc) {
        framework::ui::StretchDrawClipped(*source, *dc, f.left, f.top, f.width, f.height, 0, 0,
                                          width, height);
        bitmap.FillOutside(*dc, f.left, f.top, f.width, f.height);
      }
      if (intoBitmap) {
        // The frame the window shows, drawn into a bitmap: true colour with
        // the same painter stretch, so that the repaint that follows shows
        // the same pixels; indexes with the program's own scaling.
        auto stretchOnto = [&](AbstractBitmap& target) {
          framework::ui::BitmapPainter painter(target);
          if (painter.IsActive()) {
            framework::ui::StretchDrawClipped(*source, painter.Painter(), f.left, f.top, f.width,
                                              f.height, 0, 0, width, height);
            bitmap.FillOutside(painter.Painter(), f.left, f.top, f.width, f.height);
            return;
          }
          source->ScaleInto(&target, f.left, f.top, f.width, f.height, width, height, nullptr);
          MandBitmap::FillOutside(target, f.left, f.top, f.width, f.height);
        };
        if (source != &bitmap) {
          stretchOnto(bitmap);
        } else if (std::unique_ptr<Bitmap> frame = MakeLike(bitmap)) {
          // Scaling a picture onto itself would read pixels already
          // overwritten: the frame is made aside and copied back.
          stretchOnto(*frame);
          frame->CopyTo(&bitmap);
        } else {
          // No memory for the frame: black rather than a smeared picture; the
          // calculation that follows paints everything anew.
          bitmap.Clear();
        }
      }
    }

    if (present) present();
    if (i != last - 1) framework::WaitForVerticalBlank();
  }

  bitmap.DropScratch();
  bitmap.zoomSource_.reset();
}

}  // namespace app

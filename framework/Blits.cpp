// Moving pixels between bitmaps: the clipped rectangle copy, rotation through
// an affine blit, nearest-neighbour scaling and the quick render of the
// classic set. The preview animations run these once per frame, so the inner
// loops are integer only: 16.16 fixed point, one division per edge.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/AbstractBitmap.h"
#include "framework/Stopwatch.h"

namespace framework {

namespace {

constexpr int64_t kOne = 65536;  // 1.0 in 16.16
// Bounds that keep every product of the scan arithmetic inside 64 bits; no
// picture comes near them (a step of 32768 source pixels per pixel, a
// position 2^32 pixels away).
constexpr int64_t kMaxStep = int64_t(1) << 31;
constexpr int64_t kMaxPosition = int64_t(1) << 48;

bool SameFormat(const AbstractBitmap& a, const AbstractBitmap& b) {
  return a.width == b.width && a.height == b.height && a.bytesPerPixel == b.bytesPerPixel;
}

// Blackens rows first to last - 1 of the bitmap, those that lie inside it.
void ClearRows(AbstractBitmap* bitmap, int64_t first, int64_t last) {
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, bitmap->height);
  const size_t bytes = size_t(bitmap->width) * size_t(bitmap->bytesPerPixel);
  for (int64_t y = first; y < last; ++y) std::memset(bitmap->GetRow(int(y)), 0, bytes);
}

// An edge of the parallelogram from one corner down to the next, with the
// source corners at its ends; the steps per row are 16.16 and need a
// positive number of rows.
struct Edge {
  PixelPoint from, to;
  PixelPoint sourceFrom, sourceTo;

  int64_t Rows() const { return to.y - from.y; }
  int64_t XPerRow() const { return (to.x - from.x) * kOne / Rows(); }
  int64_t UPerRow() const { return (sourceTo.x - sourceFrom.x) * kOne / Rows(); }
  int64_t VPerRow() const { return (sourceTo.y - sourceFrom.y) * kOne / Rows(); }
};

// An affine blit's parallelogram: its corners round the edge (top left, top
// right, bottom right, bottom left), each with the source corner it shows.
struct Quad {
  PixelPoint corner[4];
  PixelPoint source[4];

  Edge EdgeOf(int from, int to) const {
    return Edge{corner[from], corner[to], source[from], source[to]};
  }
};

// Every corner is its source corner moved by the same offset.
bool IsTranslation(const Quad& quad) {
  const PixelPoint offset = quad.corner[0];  // source[0] is the origin
  for (int i = 0; i < 4; ++i) {
    if (quad.corner[i] != PixelPoint{quad.source[i].x + offset.x, quad.source[i].y + offset.y}) {
      return false;
    }
  }
  return true;
}

// Two chains of corner indexes from the top corner down to the bottom: each
// row of the parallelogram runs from an edge of the left chain to an edge of
// the right one.
struct Chains {
  int top = 0;
  int left[4] = {};
  int right[4] = {};
  int leftCount = 0;
  int rightCount = 0;
};

Chains ChainCorners(const PixelPoint corner[4]) {
  Chains chains;
  int& top = chains.top;
  for (int i = 1; i < 4; ++i) {
    if (corner[i].y < corner[top].y) top = i;
  }
  const int opposite = (top + 2) % 4;
  const int next = (top + 1) % 4;
  const int previous = (top + 3) % 4;
  if (corner[opposite].y >= corner[next].y && corner[opposite].y >= corner[previous].y) {
    const int nearer = corner[previous].x < corner[next].x ? previous : next;
    const int farther = nearer == next ? previous : next;
    chains.left[0] = chains.right[0] = top;
    chains.left[1] = nearer;
    chains.right[1] = farther;
    chains.left[2] = chains.right[2] = opposite;
    chains.leftCount = chains.rightCount = 3;
    return chains;
  }
  // Rounding has put a neighbour below the opposite corner.
  int lowest = 0;
  for (int i = 1; i < 4; ++i) {
    if (corner[i].y > corner[lowest].y) lowest = i;
  }
  chains.left[0] = top;
  chains.left[1] = lowest;
  chains.leftCount = 2;
  chains.right[0] = top;
  chains.right[1] = next;
  chains.right[2] = opposite;
  chains.right[3] = lowest;
  chains.rightCount = 4;
  return chains;
}

// The source step per destination pixel along a row, in the source
// coordinate `axis` (16.16), taken once from the first band, one row below
// its corners: the source distance between the edges over their distance
// apart there.
int64_t SourceStep(const Edge& left, const Edge& right, int PixelPoint::*axis) {
  const double span =
      double((right.from.x - left.from.x) * kOne - left.XPerRow() + right.XPerRow()) / double(kOne);
  const int64_t leftRow = axis == &PixelPoint::x ? left.UPerRow() : left.VPerRow();
  const int64_t rightRow = axis == &PixelPoint::x ? right.UPerRow() : right.VPerRow();
  const double numerator =
      double((right.sourceFrom.*axis - left.sourceFrom.*axis) * kOne - leftRow + rightRow);
  const double value = numerator / span;
  // A degenerate parallelogram has no width to step across.
  if (!std::isfinite(value)) return 0;
  return int64_t(std::clamp(value, double(-kMaxStep), double(kMaxStep)));
}

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) == (b < 0)) ? q + 1 : q;
}

// The steps t >= 0 for which position + t x step, truncated to whole pixels,
// lies in 0 .. size - 1: [*first, *last), possibly empty.
void InsideSteps(int64_t position, int64_t step, int size, int64_t* first, int64_t* last) {
  const int64_t low = -(kOne - 1);  // truncates to pixel 0
  const int64_t high = int64_t(size) * kOne - 1;
  if (step == 0) {
    *first = 0;
    *last = position >= low && position <= high ? INT64_MAX : 0;
    return;
  }
  int64_t from, to;  // inclusive
  if (step > 0) {
    from = CeilDiv(low - position, step);
    to = FloorDiv(high - position, step);
  } else {
    from = CeilDiv(high - position, step);
    to = FloorDiv(low - position, step);
  }
  *first = std::max<int64_t>(from, 0);
  *last = to < *first ? *first : to + 1;
}

// A destination x in 16.16 as a whole pixel, truncated toward zero (not
// floored: an edge at -0.5 starts at pixel 0), kept well inside int.
int WholePixel(int64_t x) {
  return int(std::clamp<int64_t>(x / kOne, -(int64_t(1) << 30), int64_t(1) << 30));
}

// A rotated corner rounded to a pixel, kept well inside int.
int RoundCoordinate(double value) {
  const double rounded = std::floor(value + 0.5);
  if (!(rounded > -1e9)) return -1000000000;  // NaN too
  if (rounded > 1e9) return 1000000000;
  return int(rounded);
}

}  // namespace

void AbstractBitmap::CopyRect(AbstractBitmap* destination, int dx, int dy, int w, int h, int sx,
                              int sy) {
  if (!IsValid() || !destination || !destination->IsValid()) return;
  if ((bytesPerPixel == 1) != (destination->bytesPerPixel == 1)) return;
  int64_t x = dx, y = dy, cw = w, ch = h, fromX = sx, fromY = sy;
  if (x < 0) cw += x, fromX -= x, x = 0;
  if (y < 0) ch += y, fromY -= y, y = 0;
  if (fromX < 0) cw += fromX, x -= fromX, fromX = 0;
  if (fromY < 0) ch += fromY, y -= fromY, fromY = 0;
  cw = std::min({cw, destination->width - x, width - fromX});
  ch = std::min({ch, destination->height - y, height - fromY});
  if (cw <= 0 || ch <= 0) return;

  const int sb = bytesPerPixel;
  const int db = destination->bytesPerPixel;
  // A copy within one bitmap runs against the direction of the move, so that
  // no row or pixel is overwritten before it is read.
  const bool same = destination == this;
  const bool upward = same && y > fromY;
  const bool leftward = same && y == fromY && x > fromX;
  for (int64_t i = 0; i < ch; ++i) {
    const int64_t row = upward ? ch - 1 - i : i;
    const uint8_t* from = GetPixelAddress(int(fromX), int(fromY + row));
    uint8_t* to = destination->GetPixelAddress(int(x), int(y + row));
    if (sb == 1) {
      std::memmove(to, from, size_t(cw));
      continue;
    }
    for (int64_t j = 0; j < cw; ++j) {
      const int64_t column = leftward ? cw - 1 - j : j;
      std::memcpy(to + column * db, from + column * sb, 3);
    }
  }
}

void AbstractBitmap::RotateInto(AbstractBitmap* destination, double cx, double cy, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  auto rotate = [&](double x, double y) {
    return PixelPoint{RoundCoordinate((x - cx) * c - (y - cy) * s + cx),
                      RoundCoordinate((x - cx) * s + (y - cy) * c + cy)};
  };
  AffineBlit(destination, rotate(0, 0), rotate(width, 0), rotate(0, height), rotate(width, height),
             width, height);
}

void AbstractBitmap::AffineBlit(AbstractBitmap* destination, PixelPoint topLeft,
                                PixelPoint topRight, PixelPoint bottomLeft, PixelPoint bottomRight,
                                int w, int h) {
  if (!IsValid() || !destination || !destination->IsValid() || !SameFormat(*this, *destination)) {
    return;
  }
  const Quad quad{{topLeft, topRight, bottomRight, bottomLeft}, {{0, 0}, {w, 0}, {w, h}, {0, h}}};
  if (IsTranslation(quad)) {
    CopyRect(destination, topLeft.x, topLeft.y, width, height, 0, 0);
    return;
  }
  const Chains chains = ChainCorners(quad.corner);
  const int top = chains.top;
  ClearRows(destination, 0, quad.corner[top].y);

  // Down the rows, band by band between the corners of the two chains.
  int li = 0, ri = 0;  // the current corner of each chain
  int64_t leftX = quad.corner[top].x * kOne;
  int64_t rightX = leftX;
  int64_t u = quad.source[top].x * kOne;
  int64_t v = quad.source[top].y * kOne;
  int64_t k = quad.corner[top].y;
  bool haveStep = false;
  int64_t du = 0, dv = 0;
  const int rows = destination->height;
  while (li < chains.leftCount - 1 && ri < chains.rightCount - 1 && k < rows) {
    const Edge left = quad.EdgeOf(chains.left[li], chains.left[li + 1]);
    const Edge right = quad.EdgeOf(chains.right[ri], chains.right[ri + 1]);
    // ">=" rather than "==": an edge that rounding has turned upward is
    // passed over instead of stalling the walk.
    if (k >= left.to.y) {
      ++li;
      leftX = left.to.x * kOne;
      u = left.sourceTo.x * kOne;
      v = left.sourceTo.y * kOne;
      continue;
    }
    if (k >= right.to.y) {
      ++ri;
      rightX = right.to.x * kOne;
      continue;
    }
    // Each current corner lies at or above row k, each next one below it.
    const int64_t duRow = left.UPerRow();
    const int64_t dvRow = left.VPerRow();
    const int64_t leftXRow = left.XPerRow();
    const int64_t rightXRow = right.XPerRow();
    if (!haveStep) {
      haveStep = true;
      du = SourceStep(left, right, &PixelPoint::x);
      dv = SourceStep(left, right, &PixelPoint::y);
    }
    if (dvRow < 0) v -= 1;
    if (duRow < 0) u -= 1;
    const int64_t bandEnd = std::min<int64_t>(left.to.y, right.to.y);
    if (k < 0) {
      // Rows above the destination: step over them in one go.
      const int64_t skip = std::min<int64_t>(bandEnd, 0) - k;
      leftX += skip * leftXRow;
      rightX += skip * rightXRow;
      u += skip * duRow;
      v += skip * dvRow;
      k += skip;
    }
    for (; k < bandEnd && k < rows; ++k) {
      RotateScan(destination, WholePixel(leftX), WholePixel(rightX), int(k), u, v, du, dv);
      leftX += leftXRow;
      rightX += rightXRow;
      u += duRow;
      v += dvRow;
    }
    if (v < 0) v = 0;
    if (u < 0) u = 0;
  }
  ClearRows(destination, k, rows);
}

void AbstractBitmap::RotateScan(AbstractBitmap* destination, int xl, int xr, int row, int64_t u,
                                int64_t v, int64_t du, int64_t dv) {
  if (row < 0 || row >= height || !IsValid() || !destination || !destination->IsValid() ||
      !SameFormat(*this, *destination)) {
    return;
  }
  const int b = bytesPerPixel;
  u = std::clamp(u, -kMaxPosition, kMaxPosition);
  v = std::clamp(v, -kMaxPosition, kMaxPosition);
  du = std::clamp(du, -kMaxStep, kMaxStep);
  dv = std::clamp(dv, -kMaxStep, kMaxStep);
  if (du < 0) u -= 1;
  if (dv < 0) v -= 1;
  if (xl < xr && xl < 0) {
    u -= int64_t(xl) * du;
    v -= int64_t(xl) * dv;
  }
  // Start each coordinate at the edge of its pixel that the steps move away
  // from, which makes a half turn exact.
  u = du >= 0 ? (u & ~(kOne - 1)) : (u | (kOne - 1));
  v = dv >= 0 ? (v & ~(kOne - 1)) : (v | (kOne - 1));
  xl = std::min(xl, width);
  xr = std::min(xr, width);
  const int64_t start = std::max(xl, 0);
  int64_t end = xr;
  if (du < 0) end = std::min(end, start - u / du + 1);
  if (du > 0) end = std::min(end, start + (width * kOne - u - 1) / du + 1);
  if (dv < 0) end = std::min(end, start - v / dv + 1);
  if (dv > 0) end = std::min(end, start + (height * kOne - v - 1) / dv + 1);
  // Only pixels whose source lies inside this bitmap are drawn: the limits
  // above leave a source pixel outside when an edge starts beyond the picture.
  int64_t uFirst, uLast, vFirst, vLast;
  InsideSteps(u, du, width, &uFirst, &uLast);
  InsideSteps(v, dv, height, &vFirst, &vLast);
  const int64_t drawFirst = start + std::min<int64_t>(std::max(uFirst, vFirst), width - start);
  const int64_t drawLast = std::clamp<int64_t>(
      std::min(end, start + std::min<int64_t>({uLast, vLast, width})), drawFirst, width);
  uint8_t* out = destination->GetRow(row);
  std::memset(out, 0, size_t(drawFirst * b));
  u += (drawFirst - start) * du;
  v += (drawFirst - start) * dv;
  int lastRow = -1;
  const uint8_t* sourceRow = nullptr;
  for (int64_t x = drawFirst; x < drawLast; ++x) {
    const int sourceY = int(v / kOne);
    if (sourceY != lastRow) {
      sourceRow = GetRow(sourceY);
      lastRow = sourceY;
    }
    const uint8_t* pixel = sourceRow + (u / kOne) * b;
    uint8_t* target = out + x * b;
    for (int i = 0; i < b; ++i) target[i] = pixel[i];
    u += du;
    v += dv;
  }
  std::memset(out + drawLast * b, 0, size_t((width - drawLast) * b));
}

void AbstractBitmap::ScaleInto(AbstractBitmap* destination, int dx, int dy, int dw, int dh, int sw,
                               int sh, const PixelRect* clip) {
  if (dw == sw && dh == sh) {
    CopyRect(destination, dx, dy, dw, dh, 0, 0);
  } else {
    ScaleBlit(destination, dx, dy, dw, dh, sw, sh, clip);
  }
}

void AbstractBitmap::ScaleBlit(AbstractBitmap* destination, int dx, int dy, int dw, int dh, int sw,
                               int sh, const PixelRect* clip) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || sw > width || sh > height) return;
  if (!IsValid() || !destination || !destination->IsValid()) return;
  const int sb = bytesPerPixel;
  const int db = destination->bytesPerPixel;
  if (sb != db && !(sb == 3 && db == 4)) return;
  const int copied = sb == 1 ? 1 : 3;

  int64_t visibleLeft = 0, visibleTop = 0;
  int64_t visibleRight = destination->width, visibleBottom = destination->height;
  if (clip) {
    visibleLeft = std::max<int64_t>(visibleLeft, clip->left);
    visibleTop = std::max<int64_t>(visibleTop, clip->top);
    visibleRight = std::min<int64_t>(visibleRight, clip->right);
    visibleBottom = std::min<int64_t>(visibleBottom, clip->bottom);
  }
  const int64_t firstX = std::max<int64_t>(dx, visibleLeft);
  const int64_t endX = std::min<int64_t>(int64_t(dx) + dw, visibleRight);
  const int64_t firstY = std::max<int64_t>(dy, visibleTop);
  const int64_t endY = std::min<int64_t>(int64_t(dy) + dh, visibleBottom);
  if (firstX >= endX || firstY >= endY) return;

  const int64_t kx = int64_t(sw) * kOne / dw;
  const int64_t ky = int64_t(sh) * kOne / dh;
  int64_t u = dx < visibleLeft ? int64_t(double(visibleLeft - dx) * sw * double(kOne) / dw) : 0;
  int64_t v = dy < visibleTop ? int64_t(double(visibleTop - dy) * sh * double(kOne) / dh) : 0;

  // Byte offset of the source pixel of each visible column.
  std::vector<int64_t> columns(size_t(endX - firstX));
  for (int64_t& offset : columns) {
    offset = std::min<int64_t>(u / kOne, sw - 1) * sb;
    u += kx;
  }
  const size_t runBytes = columns.size() * size_t(db);
  int64_t previousSourceRow = -1;
  for (int64_t y = firstY; y < endY && v / kOne < sh; ++y, v += ky) {
    const int64_t sourceRow = v / kOne;
    uint8_t* out = destination->GetPixelAddress(int(firstX), int(y));
    if (sourceRow == previousSourceRow) {
      std::memcpy(out, destination->GetPixelAddress(int(firstX), int(y - 1)), runBytes);
      continue;
    }
    previousSourceRow = sourceRow;
    const uint8_t* in = GetRow(int(sourceRow));
    for (const int64_t offset : columns) {
      std::memcpy(out, in + offset, size_t(copied));
      out += db;
    }
  }
}

int TestIterate(double x, double y) {
  double zx = x, zy = y;
  for (int n = 0; n < 50; ++n) {
    if (zx * zx + zy * zy >= 4) return n;
    const double t = zx * zx - zy * zy + x;
    zy = 2 * zx * zy + y;
    zx = t;
  }
  return 50;
}

double AbstractBitmap::TestRender(double xLeft, double xRight, double yTop, double yBottom) {
  const double started = GetSeconds();
  if (!IsValid() || bytesPerPixel != 1) return GetSeconds() - started;
  const int w = width;
  const int h = height;
  const double dx = w > 1 ? (xRight - xLeft) / (w - 1) : 0;
  const double dy = h > 1 ? (yTop - yBottom) / (h - 1) : 0;
  auto pixel = [this](int i, int j) -> uint8_t& { return *GetPixelAddress(i, j); };
  auto compute = [&](int i, int j) {
    const int count = TestIterate(xLeft + i * dx, yTop - j * dy);
    pixel(i, j) = uint8_t(count == 50 ? 0 : count + 11);
  };
  // Takes the value of the four given neighbours when they agree.
  auto guess = [&](int i, int j, int i1, int j1, int i2, int j2, int i3, int j3, int i4, int j4) {
    const uint8_t value = pixel(i1, j1);
    if (pixel(i2, j2) == value && pixel(i3, j3) == value && pixel(i4, j4) == value) {
      pixel(i, j) = value;
    } else {
      compute(i, j);
    }
  };

  if (w < 30 || h < 30) {
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) compute(i, j);
    }
    return GetSeconds() - started;
  }
  for (int i = 0; i < w; ++i) {
    compute(i, 0);
    compute(i, h - 1);
  }
  for (int j = 1; j < h - 1; ++j) {
    compute(0, j);
    compute(w - 1, j);
  }
  for (int j = 2; j < h - 1; j += 2) {
    for (int i = 2; i < w - 1; i += 2) compute(i, j);
  }
  for (int j = 1; j < h - 1; j += 2) {
    for (int i = 1; i < w - 1; i += 2) {
      guess(i, j, i - 1, j - 1, i + 1, j - 1, i - 1, j + 1, i + 1, j + 1);
    }
  }
  for (int j = 1; j < h - 1; ++j) {
    // Even columns of odd rows, odd columns of even rows.
    for (int i = (j % 2 == 1) ? 2 : 1; i < w - 1; i += 2) {
      guess(i, j, i, j - 1, i, j + 1, i - 1, j, i + 1, j);
    }
  }
  return GetSeconds() - started;
}

}  // namespace framework

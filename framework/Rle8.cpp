#include "framework/Rle8.h"

#include <algorithm>
#include <cstring>

#include "framework/AbstractBitmap.h"
#include "framework/AbstractFile.h"

namespace framework {

namespace {

constexpr int kMaxRun = 255;       // pixels of one coded run
constexpr int kMaxAbsolute = 252;  // pixels of one absolute stretch
constexpr int kMaxLookAheadRun = 20;

// Equal pixels from position from on, at most cap and not past the row.
int RunLength(const uint8_t* row, int from, int width, int cap) {
  int n = 1;
  while (from + n < width && n < cap && row[from + n] == row[from]) ++n;
  return n;
}

// Looks at the runs from position from on, adding 2 - length for each to the
// balance: true (take the pixel into an absolute stretch) when the balance
// reaches high or the runs reach the row's end, false (a long run is near)
// when it falls to 0 or below.
bool LookAhead(const uint8_t* row, int from, int width, int balance, int high) {
  while (from < width) {
    const int run = RunLength(row, from, width, kMaxLookAheadRun);
    balance += 2 - run;
    from += run;
    if (balance <= 0) return false;
    if (balance >= high) return true;
  }
  return true;
}

// Codes one row into out, which takes single bytes (out.Put) and runs of
// bytes (out.Append).
template <typename Output>
void EncodeRow(const uint8_t* row, int width, bool last, bool stretches, Output& out) {
  int x = 0;
  while (x < width) {
    const int run = RunLength(row, x, width, kMaxRun);
    const int remaining = width - x;
    if (!stretches || run >= 2 || remaining <= 3 || !LookAhead(row, x + 1, width, 1, 3)) {
      out.Put(uint8_t(run));
      out.Put(row[x]);
      x += run;
      continue;
    }
    int length = 3;
    while (length < kMaxAbsolute && x + length < width &&
           LookAhead(row, x + length, width, length % 2 == 0 ? 2 : 3, 4)) {
      ++length;
    }
    out.Put(0);
    out.Put(uint8_t(length));
    out.Append(row + x, size_t(length));
    if (length % 2 == 1) out.Put(0);
    x += length;
  }
  out.Put(0);
  out.Put(0);
  if (last) {
    out.Put(0);
    out.Put(1);
  }
}

struct MemoryOutput {
  uint8_t* out;
  void Put(uint8_t byte) { *out++ = byte; }
  void Append(const uint8_t* bytes, size_t length) {
    std::memcpy(out, bytes, length);
    out += length;
  }
};

// Collects the coded bytes in a small buffer and writes it to the stream
// whenever it fills, so that no row, however wide, needs a buffer of its size.
class StreamOutput {
 public:
  explicit StreamOutput(AbstractFile* stream) : stream_(stream) {}
  void Put(uint8_t byte) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = byte;
  }
  void Append(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) Put(bytes[i]);
  }
  bool Flush() {
    const bool ok = stream_->Write(buffer_, used_);
    written_ += used_;
    used_ = 0;
    return ok;
  }
  uint64_t Written() const { return written_ + used_; }

 private:
  AbstractFile* stream_;
  uint8_t buffer_[4096];
  size_t used_ = 0;
  uint64_t written_ = 0;
};

}  // namespace

size_t EncodeRle8Row(const uint8_t* row, int width, bool last, bool stretches, uint8_t* out) {
  MemoryOutput output{out};
  EncodeRow(row, width, last, stretches, output);
  return size_t(output.out - out);
}

bool WriteRle8Row(AbstractFile* stream, const uint8_t* row, int width, bool last, bool stretches,
                  uint64_t* written) {
  StreamOutput output(stream);
  EncodeRow(row, width, last, stretches, output);
  *written = output.Written();
  return output.Flush();
}

int AbstractBitmap::DecodeRle8(const uint8_t* data, size_t length) {
  if (!IsValid() || bytesPerPixel != 1) return 0;
  const uint8_t* p = data;
  const uint8_t* const end = data + length;
  auto next = [&](uint8_t first, uint8_t second) {
    return end - p >= 2 && p[0] == first && p[1] == second;
  };
  // Besides the strict form of the encoder, the forms other writers use are
  // read as other readers read them: an end of line that ends a row early
  // (without a second one), an end of bitmap before the last row, and rows
  // coded with their padding up to the stride (as ImageMagick writes them),
  // whose pixels past the width are dropped. Skipped pixels keep what they
  // had. Data that runs past a row's stride, or a full row that runs on
  // without its end of line, is refused: it would lose pixels of other rows.
  const int stride = (width + 3) & ~3;
  for (int i = 0; i < height; ++i) {
    uint8_t* pixels = GetRow(height - 1 - i);
    int x = 0;
    // Writes count pixels at x, dropping those past the width.
    auto place = [&](int count, auto&& fill) {
      const int kept = std::max(0, std::min(count, width - x));
      fill(kept);
      x += count;
    };
    for (;;) {
      if (x >= width && (next(0, 0) || next(0, 1))) break;
      if (x >= stride || end - p < 2) return 0;
      const int first = p[0];
      const int second = p[1];
      p += 2;
      if (first > 0) {
        if (x + first > stride) return 0;
        place(first, [&](int kept) { std::memset(pixels + x, second, size_t(kept)); });
      } else if (second == 0) {
        if (x > 0) break;  // at the start of a row it is ignored
      } else if (second == 1) {
        return height;
      } else if (second == 2) {
        return 0;  // moves of the position are not accepted
      } else {
        if (end - p < second + 1 || x + second > stride) return 0;
        const uint8_t* run = p;
        place(second, [&](int kept) { std::memcpy(pixels + x, run, size_t(kept)); });
        p += second + (second & 1);
      }
    }
    // The end of line of a full row, or a second one after an early one.
    if (next(0, 0)) p += 2;
  }
  return next(0, 1) ? height : 0;
}

}  // namespace framework

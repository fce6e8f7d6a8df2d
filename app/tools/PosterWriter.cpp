#include "app/tools/PosterWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "engine/Calculator.h"
#include "engine/FractalLocation.h"
#include "framework/BitmapSaver.h"
#include "framework/CrashReport.h"
#include "platform/Thread.h"

namespace app::tools {

namespace {

constexpr int kByteTableZero = 20001;  // where value 0 sits in the byte table
constexpr double kCheckSeconds = 0.1;
// Rows in flight are bounded by what their buffers take, so that a poster a
// million pixels wide still runs in a modest amount of memory.
constexpr size_t kRowBufferBytes = size_t(96) << 20;

}  // namespace

int PosterExtraBits(int posterWidth, int posterHeight, int gridWidth, int gridHeight) {
  const double across = std::log2(double(posterWidth) / double(gridWidth));
  const double down = std::log2(double(posterHeight) / double(gridHeight));
  return std::max(int(across + 0.9), int(down + 0.9));
}

PosterRowInputs PosterRowInputsOf(int row, int height, bool antialias) {
  if (!antialias) return {row, row, row};
  return {std::max(row - 1, 0), row, std::min(row + 1, height - 1)};
}

int PosterColourIndex(const PosterSource& source, int value) {
  if (!source.byteTable.empty() && value >= -kByteTableZero && value <= 20000) {
    return source.byteTable[size_t(value + kByteTableZero)];
  }
  return source.mapping.PaletteIndex(nullptr, value);
}

PosterWriter::PosterWriter(const PosterSource& source, const PosterSettings& settings, int threads)
    : source_(source), settings_(settings) {
  threads_ = threads > 0 ? threads : platform::UsableProcessorCount();
  ratioX_ = double(source_.gridWidth) / double(settings_.width);
  ratioY_ = double(source_.gridHeight) / double(settings_.height);
  extraBits_ =
      PosterExtraBits(settings_.width, settings_.height, source_.gridWidth, source_.gridHeight);
  precisionBits_ = extraBits_ + source_.location->precisionBits;
  reuseGrid_ = source_.cells && settings_.width == source_.gridWidth &&
               settings_.height == source_.gridHeight &&
               source_.cells->size() == size_t(source_.gridWidth) * size_t(source_.gridHeight);
}

int PosterWriter::CalcAt(double x, double y, uint64_t* points) const {
  ++*points;
  const int count =
      source_.calculator->CalcPoint(*source_.location, x, y, precisionBits_, source_.limit);
  // A plug-in's count outside 0..limit means nothing to the colouring.
  return std::clamp(count, 0, std::max(source_.limit, 0));
}

int PosterWriter::Count(int column, int rowFromTop, uint64_t* points) const {
  if (reuseGrid_) {
    const int value =
        (*source_.cells)[size_t(rowFromTop) * size_t(source_.gridWidth) + size_t(column)];
    if (!PosterNeedsRecalculation(value, source_.limit)) return value;
  }
  return CalcAt(GridX(column), GridY(rowFromTop), points);
}

bool PosterWriter::CountRow(int row, int* counts, const std::atomic<bool>& stop) const {
  const int rowFromTop = settings_.height - 1 - row;
  uint64_t points = 0;
  bool complete = true;
  for (int i = 0; i < settings_.width; ++i) {
    if (stop.load(std::memory_order_relaxed)) {
      complete = false;
      break;
    }
    counts[i] = Count(i, rowFromTop, &points);
  }
  points_.fetch_add(points, std::memory_order_relaxed);
  return complete;
}

bool PosterWriter::ColourRow(int row, const int* previous, const int* current, const int* next,
                             uint8_t* out, const std::atomic<bool>& stop) const {
  const int width = settings_.width;
  if (!settings_.antialias) {
    for (int i = 0; i < width; ++i) out[i] = uint8_t(PosterColourIndex(source_, current[i]));
    return true;
  }
  const double y = settings_.height - 1 - row;
  const auto& palette = source_.palette;
  uint64_t points = 0;
  bool complete = true;
  for (int i = 0; i < width; ++i) {
    if (stop.load(std::memory_order_relaxed)) {
      complete = false;
      break;
    }
    const int v = current[i];
    const int left = std::max(i - 1, 0);
    const int right = std::min(i + 1, width - 1);
    bool uniform = true;
    for (int k = left; k <= right && uniform; ++k) {
      uniform = previous[k] == v && current[k] == v && next[k] == v;
    }
    uint8_t* pixel = out + size_t(i) * 3;
    if (uniform) {
      const engine::Colour c = palette[size_t(PosterColourIndex(source_, v))];
      pixel[0] = uint8_t(c);
      pixel[1] = uint8_t(c >> 8);
      pixel[2] = uint8_t(c >> 16);
      continue;
    }
    int blue = 0, green = 0, red = 0;
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        const int count = CalcAt(GridX(i + k / 3.0), GridY(y + j / 3.0), &points);
        const engine::Colour c = palette[size_t(PosterColourIndex(source_, count))];
        blue += int(c & 0xff);
        green += int((c >> 8) & 0xff);
        red += int((c >> 16) & 0xff);
      }
    }
    pixel[0] = uint8_t(blue / 9);
    pixel[1] = uint8_t(green / 9);
    pixel[2] = uint8_t(red / 9);
  }
  points_.fetch_add(points, std::memory_order_relaxed);
  return complete;
}

// The rows in flight. Written rows are handed out in order; a worker taking
// written row y makes sure the rows of counts it needs are calculated (by
// itself, or by the worker that claimed them first), then makes row y. The
// calling thread writes the rows in order and so frees their buffers.
//
// Count row c lives in slot c mod countSlots, written row y in slot y mod
// window; a worker may take row y only while y < written + window, so a
// slot is never claimed while a row still needs what it holds.
class PosterWriter::Run {
 public:
  Run(const PosterWriter& writer, int window)
      : writer_(writer),
        width_(size_t(writer.settings_.width)),
        height_(writer.settings_.height),
        window_(window),
        countSlots_(window + 2),
        bytesPerPixel_(writer.settings_.antialias ? 3 : 1),
        counts_(size_t(countSlots_) * width_),
        countRowOf_(size_t(countSlots_), -1),
        countDone_(size_t(countSlots_), false),
        pixels_(size_t(window_) * width_ * size_t(bytesPerPixel_)),
        madeRowOf_(size_t(window_), -1) {}

  ~Run() { Finish(); }

  void Start(int threads) {
    for (int t = 0; t < threads; ++t) {
      workers_.emplace_back([this] {
        // A plug-in that crashes here is reported as one in a worker, and
        // the poster yields to the window and the documents' own work.
        framework::CalcThreadCrashFilter crashFilter;
        platform::LowerCurrentThreadPriority();
        Work();
      });
    }
  }

  // Waits for written row y; false when the progress call asked to stop.
  bool AwaitRow(int y, const std::function<bool(int)>& progress) {
    std::unique_lock lock(mutex_);
    while (madeRowOf_[size_t(y % window_)] != y) {
      if (rowMade_.wait_for(lock, std::chrono::duration<double>(kCheckSeconds)) ==
          std::cv_status::timeout) {
        lock.unlock();
        if (!progress(y)) return false;
        lock.lock();
      }
    }
    return true;
  }

  const uint8_t* RowPixels(int y) const {
    return &pixels_[size_t(y % window_) * width_ * size_t(bytesPerPixel_)];
  }

  void RowWritten(int y) {
    {
      std::lock_guard lock(mutex_);
      written_ = y + 1;
    }
    windowMoved_.notify_all();
  }

  // Stops the workers and waits for them.
  void Finish() {
    stop_.store(true, std::memory_order_relaxed);
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    windowMoved_.notify_all();
    countMade_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

 private:
  int* CountRow(int c) { return &counts_[size_t(c % countSlots_) * width_]; }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      windowMoved_.wait(
          lock, [this] { return stopping_ || next_ >= height_ || next_ < written_ + window_; });
      if (stopping_ || next_ >= height_) return;
      const int y = next_++;
      const PosterRowInputs inputs = PosterRowInputsOf(y, height_, writer_.settings_.antialias);
      for (int c = inputs.previous; c <= inputs.next; ++c) {
        const size_t slot = size_t(c % countSlots_);
        if (countRowOf_[slot] == c) continue;  // claimed by another worker
        countRowOf_[slot] = c;
        countDone_[slot] = false;
        lock.unlock();
        const bool complete = writer_.CountRow(c, CountRow(c), stop_);
        lock.lock();
        if (!complete) return;
        countDone_[slot] = true;
        countMade_.notify_all();
      }
      countMade_.wait(lock, [&] {
        if (stopping_) return true;
        for (int c = inputs.previous; c <= inputs.next; ++c) {
          if (!countDone_[size_t(c % countSlots_)]) return false;
        }
        return true;
      });
      if (stopping_) return;
      lock.unlock();
      uint8_t* out = &pixels_[size_t(y % window_) * width_ * size_t(bytesPerPixel_)];
      const bool complete =
          writer_.ColourRow(y, CountRow(inputs.previous), CountRow(inputs.current),
                            CountRow(inputs.next), out, stop_);
      lock.lock();
      if (!complete) return;
      madeRowOf_[size_t(y % window_)] = y;
      rowMade_.notify_all();
    }
  }

  const PosterWriter& writer_;
  const size_t width_;
  const int height_;
  const int window_;
  const int countSlots_;
  const int bytesPerPixel_;
  std::atomic<bool> stop_{false};  // polled by the workers inside a row
  std::vector<std::thread> workers_;

  std::mutex mutex_;  // guards everything below, not the row buffers' contents
  std::condition_variable windowMoved_;
  std::condition_variable countMade_;
  std::condition_variable rowMade_;
  bool stopping_ = false;        // mutex_
  int next_ = 0;                 // mutex_: the next written row to hand out
  int written_ = 0;              // mutex_: rows the calling thread wrote
  std::vector<int> counts_;      // the rows of counts, countSlots_ x width
  std::vector<int> countRowOf_;  // mutex_: the count row each slot holds or is getting
  std::vector<bool> countDone_;  // mutex_: whether that row is complete
  std::vector<uint8_t> pixels_;  // the written rows, window_ x width x bytes per pixel
  std::vector<int> madeRowOf_;   // mutex_: the written row each slot holds, once made
};

PosterWriter::Result PosterWriter::Write(framework::BitmapSaver& saver,
                                         const std::function<bool(int)>& progress) {
  const size_t bytesPerRow =
      size_t(settings_.width) * (sizeof(int) + (settings_.antialias ? 3 : 1));
  const int window =
      int(std::clamp<size_t>(kRowBufferBytes / bytesPerRow, 1, size_t(2 * threads_ + 2)));
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>(*this, window);
    run->Start(std::min(threads_, settings_.height));
  } catch (const std::bad_alloc&) {
    return Result::kNoMemory;
  } catch (const std::system_error&) {
    return Result::kNoMemory;
  }
  const int width = settings_.width;
  for (int y = 0; y < settings_.height; ++y) {
    if (!progress(y) || !run->AwaitRow(y, progress)) return Result::kStopped;
    const uint8_t* pixels = run->RowPixels(y);
    bool ok = true;
    if (settings_.antialias) {
      for (int i = 0; i < width && ok; ++i) {
        ok = saver.PutRGB(pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]);
      }
    } else {
      for (int i = 0; i < width && ok; ++i) ok = saver.PutIndex(pixels[i]);
    }
    if (!ok) return Result::kWriteError;
    run->RowWritten(y);
  }
  return Result::kComplete;
}

}  // namespace app::tools

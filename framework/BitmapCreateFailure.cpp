#include "framework/BitmapCreateFailure.h"

#include <atomic>

namespace framework {
namespace {

// Installed once at start-up, read by whichever thread creates a bitmap.
std::atomic<BitmapCreateFailureReporter> reporter{nullptr};

}  // namespace

void SetBitmapCreateFailureReporter(BitmapCreateFailureReporter newReporter) {
  reporter.store(newReporter, std::memory_order_release);
}

void ReportBitmapCreateFailure(int errorCode) {
  if (BitmapCreateFailureReporter r = reporter.load(std::memory_order_acquire)) r(errorCode);
}

}  // namespace framework

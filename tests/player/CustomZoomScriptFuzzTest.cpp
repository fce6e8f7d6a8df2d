/*
 * Runs the zoom script fuzz target over a small seed corpus and mutations of it, as an ordinary
 * test.
 */
#include <gtest/gtest.h>

#include "FuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The target maps the rate byte to 1 + byte % 100, so 0x63 (99) gives 100 frames per second; empty
// input uses 15.
TEST(CustomZoomScriptFuzz, CorpusAndMutationsReadSafely) {
  // A rate byte, then scripts of every kind of line.
  const std::vector<std::string> corpus = {
      "",
      "\x0a"
      "zoomspeed = 1, fromzoom = 0, tozoom = 2\n",
      "\x04"
      "# a zoom\r\n\r\nZoomSpeed=1,FromZoom=0,ToZoom=1\r\nHOLDTIME=0.5",
      "\x01"
      "zoomspeed = 2, fromzoom = 0, tozoom = 4\nzoomspeed = -1, fromzoom = 3, tozoom = 1\n"
      "setzoomlevel = 2\nholdtime = 1e-3\nzoomspeed = 0, fromzoom = 3, tozoom = 3\n",
      "\x63"
      "zoomspeed = 1e-300, fromzoom = 0, tozoom = 5\nholdtime = -7\nholdtime = 0x1p3\n",
  };
  RunFuzzTarget(LLVMFuzzerTestOneInput, corpus, 100000);
}

}  // namespace

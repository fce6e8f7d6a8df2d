/*
 * Runs the zoom-movie fuzz entry point over the fixture movies and two tiny inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FuzzDriver.h"
#include "MovieExpectation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(ZoomMovieFuzz, CorpusAndMutationsLoadSafely) {
  // Every fixture movie: run-length, deflated and JPEG frames among them.
  std::vector<std::string> corpus = {"", "ZOOM"};
  for (const auto& entry : std::filesystem::directory_iterator(MOVIE_FIXTURES)) {
    if (entry.path().extension() != ".kvz") continue;
    const std::vector<uint8_t> bytes = player::ReadWholeFile(entry.path());
    corpus.emplace_back(bytes.begin(), bytes.end());
  }
  // Two literals and at least twelve movies: a wrong fixture directory fails here instead of
  // leaving the run almost nothing.
  ASSERT_GE(corpus.size(), 14u);
  RunFuzzTarget(LLVMFuzzerTestOneInput, corpus, 100000);
}

}  // namespace

/*
 * Builds four well-formed seeds from one calculated 12 by 9 document (its saved file, its bare
 * bitmap, a zoom movie around its chunk block, and a location text) and hands them to the fuzz
 * driver.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "FuzzDriver.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "framework/BmpFile.h"
#include "framework/MemIOFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace app {
namespace {

TEST(DocumentOpenFuzz, HostileFilesFailCleanly) {
  TestSettingsStore settings;
  TempFolder folder;
  CZephonDoc doc;
  doctest::Calculate(doc, 12, 9);
  doc.SetComment("corpus");
  const std::string document = folder / "corpus.kv";
  ASSERT_TRUE(doc.OnSaveDocument(document));
  const std::string plain = folder / "plain.bmp";
  ASSERT_TRUE(framework::SaveBmpFile(plain.c_str(), doc.DisplayBitmap(), nullptr, 0, false));
  framework::MemIOFile block;
  ASSERT_TRUE(doc.WriteChunks(&block, true));
  // The length is passed explicitly because the block is binary: a string built from the pointer
  // alone would end at the first zero byte.
  const std::string blockBytes(reinterpret_cast<const char*>(block.GetBuffer()),
                               size_t(block.GetSize()));
  // With 2 frames and 1 anchor the movie carries three index entries, 0 to 2, before its doubles.
  // The location's corners span a square of side 2.
  const std::vector<std::string> corpus = {
      ReadFileText(document),
      ReadFileText(plain),
      doctest::ZoomMovieBytes(blockBytes, 2, 1),
      doctest::LocationText("-1.5", "1", "0.5", "1", "0.5", "-1"),
  };
  RunFuzzTarget(LLVMFuzzerTestOneInput, corpus, 1500);
}

}  // namespace
}  // namespace app

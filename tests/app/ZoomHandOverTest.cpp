/*
 * Stores a zoom change, a movie path and a file name under one settings key, then reads them back
 * through ReadZoomHandOver as if a given file had been opened. The stored file name decides
 * whether the values count at all; only then is the number read and limited to the range from
 * -20000 to 0. Each test sets up its TestSettingsStore before it touches a key.
 */
#include "app/shell/ZoomHandOver.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSettingsStore.h"
#include "framework/SettingsKeys.h"

using namespace app::shell;

namespace app {
namespace {

void WriteHandOver(const char* magic, const std::string& name,
                   const std::string& movie = "/home/u/Movies/deep dive.kvz") {
  auto key = framework::CreateSettingsKey("VariousSettings");
  // A failure here returns from this helper only: the test is marked failed, but its caller runs
  // on.
  ASSERT_TRUE(key);
  framework::WriteSettingText(key.get(), "ZoomMagic", magic);
  framework::WriteSettingText(key.get(), "ZoomMovie", movie);
  framework::WriteSettingText(key.get(), "ZoomName", name);
}

struct HandOverCase {
  const char* name;
  const char* magic;
  std::string zoomName;
  std::string opened;
  double expected;
  bool handedOver = true;
};

class ZoomHandOverCases : public testing::TestWithParam<HandOverCase> {};

TEST_P(ZoomHandOverCases, TakesTheClampedChangeOnlyForTheSameFile) {
  const HandOverCase& c = GetParam();
  TestSettingsStore store;
  WriteHandOver(c.magic, c.zoomName);
  const ZoomHandOver handOver = ReadZoomHandOver(c.opened);
  EXPECT_EQ(handOver.zoomChange, c.expected);
  EXPECT_EQ(handOver.handedOver, c.handedOver);
  // WriteHandOver stores a movie path in every case, so the empty name shows that a mismatch drops
  // the movie as well as the number.
  EXPECT_EQ(handOver.movieName, c.handedOver ? "deep dive.kvz" : "");
}

const std::string kCopy = "/run/user/1000/kelvane/tempkvdoc.kv";

// The file match alone sets handedOver, so "abc", "nan" and "-inf" still count as handed over,
// with a change of 0. Note that -inf is not clamped to -20000 as -30000 is. The row names become
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoomHandOverCases,
    testing::Values(HandOverCase{"SameFile", "-3.500000", kCopy, kCopy, -3.5},
                    HandOverCase{"QuotedOpen", "-3.500000", kCopy, "\"" + kCopy + "\"", -3.5},
                    HandOverCase{"SameFileOtherSpelling", "-1.0", kCopy,
                                 "/run/user/1000/kelvane/../kelvane/tempkvdoc.kv", -1.0},
                    HandOverCase{"ClampedBelow", "-30000.000000", kCopy, kCopy, -20000.0},
                    HandOverCase{"PositiveBecomesZero", "5", kCopy, kCopy, 0.0},
                    HandOverCase{"TextIsZero", "abc", kCopy, kCopy, 0.0},
                    HandOverCase{"NanIsZero", "nan", kCopy, kCopy, 0.0},
                    HandOverCase{"InfinityIsZero", "-inf", kCopy, kCopy, 0.0},
                    HandOverCase{"OtherFile", "-3.5", kCopy, "/home/u/other.kv", 0.0, false},
                    // File names differ by case on this system.
                    HandOverCase{"OtherCaseIsOtherFile", "-3.5", kCopy,
                                 "/RUN/user/1000/kelvane/tempkvdoc.kv", 0.0, false},
                    HandOverCase{"NoName", "-3.5", "", kCopy, 0.0, false},
                    HandOverCase{"LongPathNotCut", "-2.0", "/" + std::string(2000, 'd') + "/a.kv",
                                 "/" + std::string(2000, 'd') + "/a.kv", -2.0}),
    [](const testing::TestParamInfo<HandOverCase>& info) { return info.param.name; });

// Reading must not leave an empty key behind: opening it afterwards still gives null.
TEST(ZoomHandOver, NothingStoredIsZeroAndCreatesNothing) {
  TestSettingsStore store;
  EXPECT_FALSE(ReadZoomHandOver(kCopy).handedOver);
  EXPECT_EQ(framework::OpenSettingsKey("VariousSettings"), nullptr);
}

// Only the movie's file name comes through: it titles the document and names
// the file Save As proposes in the user's folder.
TEST(ZoomHandOver, MovieNameLosesItsFolder) {
  TestSettingsStore store;
  for (const auto& [movie, name] : {std::pair<std::string, std::string>{"/m/a.kvz", "a.kvz"},
                                    {"plain.kvz", "plain.kvz"},
                                    {"/m/dir/", ""},
                                    {"", ""}}) {
    WriteHandOver("-1", kCopy, movie);
    EXPECT_EQ(ReadZoomHandOver(kCopy).movieName, name) << movie;
  }
}

// ResetZoomMagic zeroes only the number and leaves the file name, so the same file would still
// match. ResetZoomHandOver also empties the name and the movie, and after that nothing matches.
TEST(ZoomHandOver, ResetsClearTheValues) {
  TestSettingsStore store;
  WriteHandOver("-3.5", kCopy);
  ResetZoomMagic();
  auto key = framework::OpenSettingsKey("VariousSettings");
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomMagic", 30, "?"), "0.000000");
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomName", 4096, "?"), kCopy);
  ResetZoomHandOver();
  key = framework::OpenSettingsKey("VariousSettings");
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomName", 4096, "?"), "");
  EXPECT_EQ(framework::ReadSettingText(key.get(), "ZoomMovie", 4096, "?"), "");
  EXPECT_FALSE(ReadZoomHandOver(kCopy).handedOver);
}

}  // namespace
}  // namespace app

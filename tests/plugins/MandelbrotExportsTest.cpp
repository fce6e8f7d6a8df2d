// Mandelbrot.so loaded as the explorer loads it: which exports it has, and the
// answers of its descriptive exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MandelbrotPlugin.h"

namespace {

const platform::SharedLibrary& Library() {
  return Mandelbrot().library;
}

TEST(MandelbrotExports, ExportMatrix) {
  for (const char* name :
       {"CalcPointFloat", "CalcJuliaFloat", "CalcPointFixed", "CalcJuliaFixed", "GetSettings",
        "GetReflectType", "GetMaxFloatPixelAccuracy", "DescribeCurrentPrecision", "GetFractalName",
        "GetFractalDescription", "OnAbout"}) {
    EXPECT_NE(Library().Find(name), nullptr) << name;
  }
  // One formula without a settings block, so the explorer's defaults apply.
  for (const char* name : {"Constructor", "Destructor", "GetEquationLabel", "OnCustom",
                           "DescribeSetupInfo", "GetMaxFixedPixelAccuracy"}) {
    EXPECT_EQ(Library().Find(name), nullptr) << name;
  }
}

TEST(MandelbrotExports, NamesAndDescription) {
  const auto name = Library().Bind<engine::GetFractalNameFn>("GetFractalName");
  const auto description = Library().Bind<engine::GetFractalDescriptionFn>("GetFractalDescription");
  // These exports ignore the index, so even -1 must give the same texts as 0.
  for (int index : {0, 1, -1}) {
    EXPECT_STREQ(name(index), "Mandelbrot");
    const std::string text = description(index);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("The Mandelbrot set is probably the most famous of all fractals. ", 0),
              0u);
    EXPECT_NE(text.find(" is simply \"Z = Z * Z + C\".\r\n\r\nYet this simple formula, applied"),
              std::string::npos);
    const std::string end =
        " explorers almost invariably find themselves seeing a part of the "
        "set which no person has ever seen before.";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // The first carriage return in the text must be the one of the paragraph break before "Yet",
    // so the opening paragraph holds no line breaks of its own.
    EXPECT_EQ(text.find('\r'), text.find("\r\n\r\nYet"));
  }
}

TEST(MandelbrotExports, SymmetryAndFloatAccuracy) {
  const auto reflect = Library().Bind<engine::GetReflectTypeFn>("GetReflectType");
  const auto accuracy =
      Library().Bind<engine::GetMaxFloatPixelAccuracyFn>("GetMaxFloatPixelAccuracy");
  // The answers must not depend on the formula index; the symmetry type changes only with the
  // second argument, being 1 for 0 and 4 for 1 and 2.
  for (int index : {0, 3}) {
    EXPECT_EQ(reflect(index, 0), 1);
    EXPECT_EQ(reflect(index, 1), 4);
    EXPECT_EQ(reflect(index, 2), 4);
    EXPECT_EQ(accuracy(index, 0), 49);
    EXPECT_EQ(accuracy(index, 1), 49);
  }
}

TEST(MandelbrotExports, GetSettingsChangesOnlyTheZoomLimit) {
  const auto getSettings = Library().Bind<engine::GetSettingsFn>("GetSettings");
  for (int mode : {0, 1}) {
    engine::PluginModeSettings settings;
    // Both structures start from the same byte pattern and the expected one differs in a single
    // field, so the memcmp catches a write to any other byte, padding included.
    std::memset(static_cast<void*>(&settings), 0xA5, sizeof settings);
    engine::PluginModeSettings expected = settings;
    expected.maxZoomCount = 7200;
    getSettings(0, mode, &settings);
    EXPECT_EQ(std::memcmp(&settings, &expected, sizeof settings), 0) << mode;
  }
}

TEST(MandelbrotExports, PrecisionTexts) {
  const auto describe =
      Library().Bind<engine::DescribeCurrentPrecisionFn>("DescribeCurrentPrecision");
  struct Case {
    int useFloat, bits;
    const char* text;
  };
  // The pairs sit on both sides of each step in the word count, and the text is that count times
  // 64: 119 bits still use 2 words (128), 120 need 3 (192), and 7373 use 119 (7616). From 7374 on
  // it stays at 120 words (7680), and negative precisions stay at 2. With useFloat set, the bits
  // are ignored.
  const Case cases[] = {
      {1, 30, "FPU calcs"},        {1, 5000, "FPU calcs"},      {0, 50, "128 bit calcs"},
      {0, 119, "128 bit calcs"},   {0, 120, "192 bit calcs"},   {0, 181, "192 bit calcs"},
      {0, 182, "256 bit calcs"},   {0, 7373, "7616 bit calcs"}, {0, 7374, "7680 bit calcs"},
      {0, 9000, "7680 bit calcs"}, {0, -100, "128 bit calcs"}};
  for (const Case& c : cases) {
    char text[100];
    std::memset(text, 'x', sizeof text);
    describe(0, 0, c.useFloat, c.bits, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.bits;
  }
  // A short buffer gets what fits and the terminator; none gets nothing.
  char text[8];
  // The fill makes untouched bytes visible: with size 5, "256 " and its terminator occupy text[0]
  // to text[4], and text[5] must still be 'x'.
  std::memset(text, 'x', sizeof text);
  describe(0, 0, 0, 200, text, 5);
  EXPECT_STREQ(text, "256 ");
  EXPECT_EQ(text[5], 'x');
  // This call asks for the FPU text with size 0, so finding the earlier "256 " unchanged shows
  // that not even a terminator was written.
  describe(0, 0, 1, 200, text, 0);
  EXPECT_STREQ(text, "256 ");
}

}  // namespace

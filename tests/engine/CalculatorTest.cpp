// Point requests through bound formulas: the precision rule and the records
// the host fills, the counts a grid may store, the precision text, the
// built-in formula, the formula list of a plug-in file and the preview stamps.
#include "engine/Calculator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "FixedTestSupport.h"
#include "LocationTestSupport.h"
#include "PluginTestFolder.h"
#include "TestPluginProbe.h"
#include "engine/InternalFormula.h"
#include "engine/IterDataHolder.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "platform/SharedLibrary.h"

namespace engine {

namespace {

using fixedtest::FromText;
using fixedtest::MakeLocation;
using plugintest::PluginTestFolder;
using plugintest::TestPluginFile;

// The static libraries stay loaded until the process ends, so the reference remains valid across
// tests, and so do the records in it: a test that expects no call must clear its record first.
// Names other than "Full" give the Julia probe.
testplugin::Probe& ProbeOf(const char* plugin) {
  static const platform::SharedLibrary full(TestPluginFile("Full"));
  static const platform::SharedLibrary julia(TestPluginFile("Julia"));
  return std::strcmp(plugin, "Full") == 0 ? *full.Bind<testplugin::ProbeFn>("FullProbe")()
                                          : *julia.Bind<testplugin::ProbeFn>("JuliaProbe")();
}

// The cases follow one word for each started 62 bits plus two, held within 4 and 120: 248 bits
// give 4 + 2 = 6 words, 249 give 5 + 2 = 7.
TEST(Calculator, FixedWordCountFollowsTheBitsWithinFourTo120) {
  const struct {
    int bits, words;
  } cases[] = {{-500, 4}, {-62, 4}, {0, 4},      {124, 4},    {125, 5},     {200, 6},
               {248, 6},  {249, 7}, {7254, 119}, {7255, 120}, {100000, 120}};
  for (const auto& c : cases) EXPECT_EQ(FixedWordCount(c.bits), c.words) << c.bits;
}

// The extra bits count towards the decision: 35 + 5 = 40 still fits the accuracy of 40 and stays
// with doubles, while 36 + 5 = 41 goes to fixed point.
TEST(Calculator, FixedPointOnlyPastTheFloatAccuracy) {
  PluginTestFolder folder;
  Calculator calculator;
  ASSERT_TRUE(calculator.info->Bind("Full", 0, "Cubed"));  // float accuracy 40
  calculator.info->extraBits = 5;
  auto location = MakeLocation(40, 30);
  testplugin::Probe& probe = ProbeOf("Full");

  // A byte length still 0 after the call shows that the fixed function wasn't entered.
  probe.lastFixed = {};
  EXPECT_FALSE(calculator.UsesFixedPoint(35));
  calculator.CalcPoint(*location, 3, 4, 35, 100);
  EXPECT_EQ(probe.lastFixed.byteLength, 0);
  EXPECT_EQ(probe.lastFloat.precisionBits, 40);
  EXPECT_EQ(probe.lastFloat.maxIterations, 100);
  EXPECT_EQ(probe.lastFloat.bailout, 9.0);  // OverflowPoint 3 from GetSettings, squared
  EXPECT_EQ(probe.lastFloat.version, 1);
  EXPECT_EQ(probe.lastFloat.size, 72);
  EXPECT_EQ(probe.lastFloat.wantFinalZ, 0);
  // Outside Julia mode the seed is the point itself.
  EXPECT_EQ(probe.lastFloat.seedX, probe.lastFloat.x);
  EXPECT_EQ(probe.lastFloat.settings, calculator.info->settingsBlock);

  EXPECT_TRUE(calculator.UsesFixedPoint(36));
  // 195 bits plus the 5 extra make 200, which need 6 words, hence the 48 bytes expected below.
  calculator.CalcPoint(*location, 3, 4, 195, 100);
  const CalcFixedRecord& r = probe.lastFixed;
  EXPECT_EQ(r.version, 1);
  EXPECT_EQ(r.size, 72);
  EXPECT_EQ(r.mode, 0);
  EXPECT_EQ(r.precisionBits, 200);
  EXPECT_EQ(r.byteLength, 48);
  EXPECT_EQ(r.integerBits, 67);
  EXPECT_EQ(r.bailout, 9.0);
  EXPECT_EQ(r.seedX, r.x);  // the point itself, not a copy
  EXPECT_EQ(r.seedY, r.y);
  EXPECT_EQ(r.settings, calculator.info->settingsBlock);
  // Built at the request's own 6 words, since the comparison covers every byte of both arrays.
  FixedNumber::Word x[6], y[6];
  location->PixelCoordinatesFixed(3, 4, x, y, 6);
  EXPECT_EQ(std::memcmp(probe.fixedX, x, sizeof x), 0);
  EXPECT_EQ(std::memcmp(probe.fixedY, y, sizeof y), 0);
}

TEST(Calculator, JuliaRequestsCarryCopiesOfTheSeed) {
  PluginTestFolder folder;
  Calculator calculator;
  ASSERT_TRUE(calculator.info->Bind("Julia", 0, nullptr));
  calculator.info->mode = 1;
  auto location = MakeLocation(40, 30);
  // Both seeds are exact in binary, so the doubles in the request can be compared for equality
  // without a tolerance.
  const FixedNumber seedX = FromText("-0.75"), seedY = FromText("0.125");
  location->SetJuliaSeed(&seedX, &seedY, false);
  testplugin::Probe& probe = ProbeOf("Julia");

  calculator.CalcPoint(*location, 5, 6, 10, 50);
  EXPECT_EQ(probe.lastFloat.mode, 1);
  EXPECT_EQ(probe.lastFloat.seedX, -0.75);
  EXPECT_EQ(probe.lastFloat.seedY, 0.125);

  calculator.CalcPoint(*location, 5, 6, 700, 50);
  // 700 bits start 12 groups of 62, so g is 12 + 2 = 14 and the request carries 112 bytes.
  const int g = FixedWordCount(700);
  EXPECT_EQ(probe.lastFixed.byteLength, 8 * g);
  EXPECT_EQ(probe.lastFixed.mode, 1);
  EXPECT_NE(probe.lastFixed.seedX, probe.lastFixed.x);
  // The location keeps the seed in 120 words and the request takes the last g of them, here from
  // index 106 on.
  EXPECT_EQ(std::memcmp(probe.fixedSeedX, location->juliaX.words + 120 - g, 8 * g), 0);
  EXPECT_EQ(std::memcmp(probe.fixedSeedY, location->juliaY.words + 120 - g, 8 * g), 0);

  // Mode 0 of this plug-in has no fixed function: doubles however deep.
  calculator.info->mode = 0;
  // The 700-bit call left its byte length in the probe; uncleared, it would look like a fixed call
  // now.
  probe.lastFixed = {};
  calculator.CalcPoint(*location, 5, 6, 5000, 50);
  EXPECT_EQ(probe.lastFixed.byteLength, 0);
  EXPECT_EQ(probe.lastFloat.precisionBits, 5000);
}

TEST(Calculator, SymmetryLinesAreExactlyZero) {
  PluginTestFolder folder;
  Calculator calculator;
  ASSERT_TRUE(calculator.info->Bind("Julia", 0, nullptr));
  auto location = MakeLocation(41, 31);
  // A negative index can't serve as a cell position, so the requests below need both lines to lie
  // on the grid.
  ASSERT_GE(location->symmetryColumn, 0);
  ASSERT_GE(location->symmetryRow, 0);
  testplugin::Probe& probe = ProbeOf("Julia");
  calculator.CalcPoint(*location, location->symmetryColumn, 2, 10, 50);
  EXPECT_EQ(probe.lastFloat.x, 0.0);
  // 0.0 equals -0.0, so the comparison above would accept a negative zero; the sign needs its own
  // check.
  EXPECT_FALSE(std::signbit(probe.lastFloat.x));
  calculator.CalcPoint(*location, 2, location->symmetryRow, 10, 50);
  EXPECT_EQ(probe.lastFloat.y, 0.0);
  // Each axis is decided by itself: being on the symmetry row must not zero x as well.
  EXPECT_NE(probe.lastFloat.x, 0.0);
  // A fractional position on the column counts too.
  calculator.CalcPoint(*location, double(location->symmetryColumn), 2.5, 10, 50);
  EXPECT_EQ(probe.lastFloat.x, 0.0);
}

// Storing code relies on CalcCell to keep counts within 0 and the limit. CalcPoint hands the
// plug-in's answer on unchanged, so its callers must expect values such as -100000 or 1e9.
TEST(Calculator, CellCountsAreClampedToTheLimitWhilePointsPassThrough) {
  PluginTestFolder folder;
  Calculator calculator;
  ASSERT_TRUE(calculator.info->Bind("Full", 0, "Cubed"));
  auto location = MakeLocation(20, 20);
  // The test plug-in returns the second double of its settings block, so writing here chooses the
  // next answer. The pointer is good only while this binding keeps its block.
  double* answer = static_cast<double*>(calculator.info->settingsBlock) + 1;
  const struct {
    double answer;
    int cell;
  } cases[] = {{5, 5}, {0, 0}, {100, 100}, {101, 100}, {1e9, 100}, {-1, 0}, {-100000, 0}};
  for (const auto& c : cases) {
    *answer = c.answer;
    // 10 and 300 lie on either side of the float accuracy of 40, so both the double and the fixed
    // path are checked.
    for (int bits : {10, 300}) {
      EXPECT_EQ(calculator.CalcCell(*location, 1, 1, bits, 100), c.cell) << c.answer;
      EXPECT_EQ(calculator.CalcPoint(*location, 1, 1, bits, 100), int(c.answer)) << c.answer;
    }
  }
}

// A cell holds the count shifted left by one, so 7 is stored as 14. A count that reaches the cap
// is stored as its complement, which is negative and can't be confused with a finished count: a
// cap of 100 would give ~100 = -101, shifted to -202. The caller still gets the plain cap back.
TEST(Calculator, GridCellsStoreTheClampedCountOrTheInsideMarker) {
  PluginTestFolder folder;
  Calculator calculator;
  ASSERT_TRUE(calculator.info->Bind("Full", 0, "Cubed"));
  auto location = MakeLocation(20, 20);
  IterDataHolder holder;
  holder.Create(100);
  holder.Current()->Resize(20, 20);
  // The limit has to be the grid's own cap, because reaching exactly that value is what selects
  // the marker.
  const int cap = holder.ShortGrid()->Cap();
  double* answer = static_cast<double*>(calculator.info->settingsBlock) + 1;
  const struct {
    double answer;
    int returned, stored;
  } cases[] = {{7, 7, 7}, {0, 0, 0}, {double(cap), cap, ~cap}, {1e9, cap, ~cap}, {-3, 0, 0}};
  for (const auto& c : cases) {
    *answer = c.answer;
    EXPECT_EQ(calculator.CalcGridPixel(holder, *location, 4, 5, 10, cap), c.returned);
    EXPECT_EQ(holder.ShortGrid()->RawCell(4, 5), short(c.stored << 1)) << c.answer;
  }
}

TEST(Calculator, PrecisionTextComesFromThePluginOrTheRule) {
  PluginTestFolder folder(true);
  auto location = MakeLocation(40, 30);
  location->ChangeZoomCount(100, false);
  const int bits = location->precisionBits;
  // Deep enough to pass the accuracy of 40, so that a "FPU calcs" answer below comes from a
  // missing fixed function and not from a shallow location.
  ASSERT_GT(bits, 60);

  Calculator full;  // describes itself; float accuracy 40
  ASSERT_TRUE(full.info->Bind("Full", 0, "Cubed"));
  EXPECT_EQ(full.DescribePrecision(*location), "fixed " + std::to_string(bits));
  Calculator classic;
  classic.SelectDefault();
  // The division drops its remainder: 120 bits would give (62 / 62 + 2) * 64 = 192.
  EXPECT_EQ(classic.DescribePrecision(*location),
            std::to_string(((bits - 58) / 62 + 2) * 64) + " bit calcs");

  // Neither a describe export nor a fixed function: always floats.
  Calculator minimal;
  ASSERT_TRUE(minimal.info->Bind("Minimal", 0, nullptr));
  EXPECT_EQ(minimal.DescribePrecision(*location), "FPU calcs");
  Calculator julia;  // fixed only in mode 1, no describe export
  ASSERT_TRUE(julia.info->Bind("Julia", 0, nullptr));
  julia.info->mode = 1;
  EXPECT_EQ(julia.DescribePrecision(*location), "Fixed point calcs");
  // The same binding in the same mode now answers differently, as the text depends on the
  // location's bits too.
  location->SetDefault();
  EXPECT_EQ(julia.DescribePrecision(*location), "FPU calcs");
}

TEST(Calculator, SelectDefaultFallsBackToTheBuiltInFormula) {
  PluginTestFolder folder;
  Calculator calculator;
  calculator.SelectDefault();
  EXPECT_EQ(calculator.info->displayName, "Internal Mandelbrot");
  EXPECT_EQ(calculator.info->floatFunctions[0], &InternalCalcPointFloat);
  EXPECT_FALSE(calculator.info->HasJulia());
  // Falling back is no error, so the user is told nothing.
  EXPECT_TRUE(folder.messages.empty());
}

TEST(Calculator, BuiltInFormulaCountsKnownPoints) {
  // Counts of tests/engine/count_oracle.py (mpmath), except on the bailout
  // circle, where the strict test decides by hand: c = 1 reaches |z|^2 = 4
  // after one step, c = -2 and c = 2 start on it.
  const struct {
    double x, y;
    // Limits 7, 8 and 9 at the origin, which never escapes, check that the count ends exactly at
    // the limit on both sides of a multiple of eight.
    int limit, count;
  } cases[] = {{0, 0, 1000, 1000},     {1, 0, 1000, 1},     {-2, 0, 1000, 0},
               {0.25, 0, 1000, 1000},  {0.26, 0, 1000, 29}, {2, 0, 10, 0},
               {-1, 0, 1000, 1000},    {0, 1, 1000, 1000},  {0.5, 0.5, 1000, 4},
               {-0.75, 0.1, 1000, 32}, {0, 0, 0, 0},        {0, 0, 7, 7},
               {0, 0, 8, 8},           {0, 0, 9, 9}};
  for (const auto& c : cases) {
    CalcFloatRecord r;
    r.x = r.seedX = c.x;
    r.y = r.seedY = c.y;
    r.maxIterations = c.limit;
    EXPECT_EQ(InternalCalcPointFloat(0, &r), c.count) << c.x << " " << c.y;
  }
}

TEST(Calculator, UnrolledBuiltInFormulaEqualsThePlainLoop) {
  // The fixed seed repeats the same 20000 points on every run, so a failure can be reproduced.
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> re(-2.2, 0.8), im(-1.3, 1.3);
  std::uniform_int_distribution<int> limits(0, 300);
  for (int i = 0; i < 20000; ++i) {
    CalcFloatRecord r;
    r.x = re(random);
    r.y = im(random);
    r.maxIterations = limits(random);
    // Every third point uses 4; the others run through 1 to 7, for instance i = 5 gives 6, so
    // neither loop may assume a bailout of 4.
    r.bailout = i % 3 == 0 ? 4.0 : 1.0 + (i % 7);
    ASSERT_EQ(InternalCalcPointFloat(0, &r), InternalCalcPointFloatPlain(r))
        << r.x << " " << r.y << " " << r.maxIterations;
  }
}

TEST(Calculator, PluginFileListsOneCalculatorPerFormula) {
  PluginTestFolder folder;
  framework::VarlowList list;
  Calculator active;
  ASSERT_TRUE(active.info->Bind("Full", 1, "Squared"));
  int selection = -1;
  // Order matters: the second call appends to the list of the first, and the selection counts over
  // the whole list. Minimal is 0, Cubed 1 and Squared, which matches the active binding, 2.
  AddPluginEquations(folder.Folder() + "Minimal.so", list, &active, &selection);
  AddPluginEquations(folder.Folder() + "Full.so", list, &active, &selection);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(selection, 2);
  const char* labels[] = {"Minimal", "Cubed", "Squared"};
  int i = 0;
  for (auto* node = list.First(); node != nullptr; node = node->Next(), ++i) {
    EXPECT_EQ(static_cast<Calculator*>(node)->info->label, labels[i]);
  }
  EXPECT_TRUE(folder.messages.empty());

  // Each of these three files fails in its own way, adding one message and no entry. Null for the
  // active calculator and the selection means that no match is sought.
  AddPluginEquations(folder.Folder() + "NoEntry.so", list, nullptr, nullptr);
  AddPluginEquations(folder.Folder() + "Failing.so", list, nullptr, nullptr);
  AddPluginEquations(folder.Parent() + "Full.so", list, nullptr, nullptr);
  EXPECT_EQ(list.Count(), 3);
  // Must stop the test on a mismatch, because the next line reads the third message.
  ASSERT_EQ(folder.messages.size(), 3u);
  EXPECT_EQ(folder.messages[2], "Couldn't load Kel Vane plugin:\n" + folder.Parent() + "Full.so");
  list.DeleteAll();
}

// Stamps.

std::vector<std::uint8_t> Pixels(framework::Bitmap& bitmap) {
  std::vector<std::uint8_t> pixels;
  for (int r = 0; r < Calculator::kStampSize; ++r) {
    pixels.insert(pixels.end(), bitmap.GetRow(r), bitmap.GetRow(r) + Calculator::kStampSize);
  }
  return pixels;
}

std::string StampPath(const std::string& name) {
  // HOME is read at each call and must be set, since a std::string can't be made from a null
  // pointer.
  return std::string(std::getenv("HOME")) + "/Documents/Kel Vane/plugin_stamps/" + name + ".bmp";
}

TEST(Calculator, StampsFollowTheirSymmetryAndPalette) {
  PluginTestFolder folder;
  Calculator plain;  // mode 0 mirrors about the real axis, mode 1 is point symmetric
  ASSERT_TRUE(plain.info->Bind("Julia", 0, nullptr));
  for (int mode : {0, 1}) {
    framework::Bitmap stamp;
    ASSERT_TRUE(stamp.Create(110, 110, 1));
    plain.ComputeStamp(mode, stamp);
    const auto pixels = Pixels(stamp);
    // The computed top half: the plug-in's answer clamped to 0..100 (this
    // plug-in answers below 0 on the left), inside as entry 0 and the rest
    // from entry 10, seeded by the fixed seed in mode 1.
    for (int r = 0; r < 55; ++r) {
      // The step is 4 / 109, so 110 columns span -2 to 2. It is added up rather than multiplied by
      // c, because the two round differently and a point near an edge could change its count.
      double x = -2.0;
      for (int c = 0; c < 110; ++c, x += 0.03669724770642202) {
        CalcFloatRecord request;
        request.maxIterations = 100;
        request.x = x;
        // Row 54 lies at about 0.018, still above the real axis, so no row falls on it and the
        // halves mirror without a shared line.
        request.y = 2.0 - r * 4.0 / 109.0;
        request.seedX = mode == 1 ? -0.732 : request.x;
        request.seedY = mode == 1 ? 0.241 : request.y;
        const int count = std::clamp(plain.info->floatFunctions[mode](0, &request), 0, 100);
        // Counts 0 to 99 become entries 10 to 109, which keeps entry 0 for inside points alone.
        ASSERT_EQ(pixels[r * 110 + c], count == 100 ? 0 : count + 10)
            << mode << " " << r << " " << c;
      }
    }
    for (int r = 55; r < 110; ++r) {
      for (int c = 0; c < 110; ++c) {
        // Row 55 repeats row 54. In mode 0 the column stays, in mode 1 it is reversed too: pixel
        // (55, 0) equals pixel (54, 109).
        const int source = mode == 0 ? (109 - r) * 110 + c : (109 - r) * 110 + (109 - c);
        ASSERT_EQ(pixels[r * 110 + c], pixels[source]) << mode << " " << r << " " << c;
      }
    }
  }
}

// Counts of INT_MAX and INT_MIN are clamped to 0..limit before the palette
// offset is added: inside on the left, entry 10 on the right.
TEST(Calculator, StampsClampAPluginsCountsFirst) {
  PluginTestFolder folder;
  folder.Link(TestPluginFile("Misreporting"), folder.Folder() + "Misreporting.so");
  Calculator calculator;
  ASSERT_TRUE(calculator.info->Bind("Misreporting", 0, "Huge"));
  framework::Bitmap stamp;
  ASSERT_TRUE(stamp.Create(110, 110, 1));
  calculator.ComputeStamp(0, stamp);
  const auto pixels = Pixels(stamp);
  for (int r = 0; r < 110; ++r) {
    // x passes from about -0.018 at column 54 to 0.018 at column 55, so rounding can't blur the
    // border. Unclamped, adding 10 to INT_MAX would overflow.
    double x = -2.0;
    for (int c = 0; c < 110; ++c, x += 0.03669724770642202)
      ASSERT_EQ(pixels[r * 110 + c], x < 0.0 ? 0 : 10) << r << " " << c;
  }
}

TEST(Calculator, StampsAreCachedInTheStampsFolderWhileNotOlderThanThePlugin) {
  PluginTestFolder folder;
  const std::string path = StampPath("Julia_Julia_Julia");
  // A file left by an earlier run could be loaded in place of a computed stamp.
  std::remove(path.c_str());
  std::vector<std::uint8_t> first;
  {
    // Each stage binds a new calculator in its own block. A binding keeps the stamp it has, so a
    // reused one would return that without looking at the file again.
    Calculator calculator;
    ASSERT_TRUE(calculator.info->Bind("Julia", 0, nullptr));
    framework::Bitmap* stamp = calculator.GetStamp(1);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(calculator.GetStamp(1), stamp);  // cached in the binding
    first = Pixels(*stamp);
  }
  framework::Bitmap onDisk;
  ASSERT_TRUE(framework::LoadBmpFile(path.c_str(), &onDisk, nullptr));
  EXPECT_EQ(Pixels(onDisk), first);

  // A stamp file newer than the plug-in is taken as it stands...
  onDisk.GetRow(0)[0] = 222;
  // 222 can't come out of a calculation, whose entries are 0 or 10 to 109, so reading it back
  // proves that the file was used. Saving also makes the file newer than the plug-in.
  ASSERT_TRUE(framework::SaveBmpFile(path.c_str(), &onDisk, nullptr, 0, true));
  {
    Calculator calculator;
    ASSERT_TRUE(calculator.info->Bind("Julia", 0, nullptr));
    EXPECT_EQ(calculator.GetStamp(1)->GetRow(0)[0], 222);
    // Drawn in the program's palette, not the table the file was saved with.
    EXPECT_TRUE(calculator.GetStamp(1)->paletteMode);
  }
  // ...until the plug-in file changes after it.
  struct utimbuf old = {1000000000, 1000000000};
  // Moves the file's time far into the past instead of touching the plug-in; the altered pixel
  // must then be gone.
  ASSERT_EQ(utime(path.c_str(), &old), 0);
  {
    Calculator calculator;
    ASSERT_TRUE(calculator.info->Bind("Julia", 0, nullptr));
    EXPECT_EQ(Pixels(*calculator.GetStamp(1)), first);
  }
  // A damaged stamp file is computed again and rewritten.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "BM not really";
  {
    // The damaged text starts with the two letters of a real BMP file, so a test of the signature
    // alone would accept it.
    Calculator calculator;
    ASSERT_TRUE(calculator.info->Bind("Julia", 0, nullptr));
    EXPECT_EQ(Pixels(*calculator.GetStamp(1)), first);
  }
  // Reads the file itself, as the pixels above could be right in memory with the damaged file
  // still in place.
  ASSERT_TRUE(framework::LoadBmpFile(path.c_str(), &onDisk, nullptr));
  EXPECT_EQ(Pixels(onDisk), first);
}

TEST(Calculator, BuiltInStampSharesTheClassicFileName) {
  PluginTestFolder folder;
  const std::string path = StampPath("Mandelbrot_Mandelbrot");
  // Removed first, so that finding the file below proves this run wrote it.
  std::remove(path.c_str());
  Calculator calculator;
  calculator.SelectDefault();
  framework::Bitmap* stamp = calculator.GetStamp(0);
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(calculator.GetStamp(1), nullptr);  // no Julia form
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  // Inside points are entry 0; c = -2 + 2i escapes at once: entry 10.
  EXPECT_EQ(stamp->GetRow(55)[49], 0);
  // Here |c|^2 is 8, past the bailout of 4 before the first step, so the count is 0 and the entry
  // 0 + 10.
  EXPECT_EQ(stamp->GetRow(0)[0], 10);
}

}  // namespace

}  // namespace engine

// Zpower.so loaded as the explorer loads it: its exports, formula table,
// precision texts, settings block and the choices of its double path that the
// vectors do not pin down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "engine/PluginInterface.h"
#include "platform/SharedLibrary.h"

namespace {

// Binds the exports of a plug-in by name and holds their answers against tables of literal
// expected values, from names and texts to settings blocks and iteration counts. The tests share
// one loaded library, while blocks and request records are built afresh in each test. A settings
// block travels as raw bytes: Constructor turns a saved one, or none, into a new 24-byte block,
// and Destructor takes that back. The float tests compare calculations with each other instead of
// with stored counts, so they pin down relations between formulas and between mirrored points.
struct Block {
  std::int32_t version;
  std::int32_t padding;
  double exponentRe;
  double exponentIm;
};
// Blocks are copied out of plug-in memory by size, so the layout must match to the byte: 4 + 4 + 8
// + 8 = 24, with the gap before the doubles spelt out as a field.
static_assert(sizeof(Block) == 24);

const platform::SharedLibrary& Zpower() {
  // Loaded on the first call and kept until the process ends, so function pointers bound in one
  // test stay valid in the next.
  static const platform::SharedLibrary plugin(ZPOWER_PLUGIN);
  return plugin;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns one. A missing export is therefore reported by name, and the null pointer still
// goes back to the caller.
template <class Fn>
Fn Bind(const char* name) {
  const Fn fn = Zpower().Bind<Fn>(name);
  EXPECT_NE(fn, nullptr) << name;
  return fn;
}

TEST(ZpowerExports, ExportMatrix) {
  ASSERT_TRUE(Zpower().loaded()) << Zpower().error();
  for (const char* name :
       {"CalcPointFloat", "CalcJuliaFloat", "CalcPointFixed", "CalcJuliaFixed", "Constructor",
        "Destructor", "GetEquationLabel", "GetSettings", "GetReflectType",
        "GetMaxFloatPixelAccuracy", "DescribeCurrentPrecision", "GetFractalName",
        "GetFractalDescription", "DescribeSetupInfo", "OnAbout", "OnCustom"}) {
    EXPECT_NE(Zpower().Find(name), nullptr) << name;
  }
  // Float work has separate entries for the two modes, while both fixed names must lead to one and
  // the same function.
  EXPECT_NE(Zpower().Find("CalcPointFloat"), Zpower().Find("CalcJuliaFloat"));
  EXPECT_EQ(Zpower().Find("CalcPointFixed"), Zpower().Find("CalcJuliaFixed"));
  EXPECT_EQ(Zpower().Find("GetMaxFixedPixelAccuracy"), nullptr);
}

TEST(ZpowerExports, FormulaTable) {
  const auto label = Bind<engine::GetEquationLabelFn>("GetEquationLabel");
  const auto name = Bind<engine::GetFractalNameFn>("GetFractalName");
  const auto reflect = Bind<engine::GetReflectTypeFn>("GetReflectType");
  const auto accuracy = Bind<engine::GetMaxFloatPixelAccuracyFn>("GetMaxFloatPixelAccuracy");
  struct Case {
    const char* label;
    const char* name;
    int pointReflect, juliaReflect, floatBits;
  };
  // Rows stand in index order. Indexes 0 to 7 are the powers 3 to 10, and their symmetry
  // alternates: odd powers give 3 for points and 0 for Julia, even powers give 1 and 4.
  const Case cases[] = {
      {"Cubed", "Mandelbrot Cubed", 3, 0, 50},
      {"Fourth", "Mandelbrot Fourth", 1, 4, 50},
      {"Fifth", "Mandelbrot Fifth", 3, 0, 50},
      {"Sixth", "Mandelbrot Sixth", 1, 4, 50},
      {"Seventh", "Mandelbrot Seventh", 3, 0, 50},
      {"Eighth", "Mandelbrot Eighth", 1, 4, 50},
      {"Ninth", "Mandelbrot Ninth", 3, 0, 50},
      {"Tenth", "Mandelbrot Tenth", 1, 4, 50},
      {"ArbitraryExponent", "Mandelbrot Arbitrary Power", 1, 0, 48},
      {"ComplexExponent", "Mandelbrot Complex Power", 0, 0, 48},
  };
  for (int index = 0; index < 10; ++index) {
    const Case& c = cases[index];
    EXPECT_STREQ(label(index), c.label);
    EXPECT_STREQ(name(index), c.name);
    // "Mandelbrot " is 11 characters, so "Mandelbrot Cubed" + 11 is "Cubed". The last two formulas
    // break the pattern ("ArbitraryExponent" against "Arbitrary Power") and are left out.
    if (index < 8) {
      EXPECT_STREQ(label(index), name(index) + 11);
    }
    EXPECT_EQ(reflect(index, 0), c.pointReflect) << index;
    EXPECT_EQ(reflect(index, 1), c.juliaReflect) << index;
    EXPECT_EQ(accuracy(index, 0), c.floatBits) << index;
    EXPECT_EQ(accuracy(index, 1), c.floatBits) << index;
  }
  // The first index past the table, a negative one and a distant one must all give null rather
  // than read outside the table.
  for (int index : {10, -1, 1000}) {
    EXPECT_EQ(label(index), nullptr);
    EXPECT_EQ(name(index), nullptr);
  }
}

TEST(ZpowerExports, Descriptions) {
  const auto describe = Bind<engine::GetFractalDescriptionFn>("GetFractalDescription");
  const std::string fifth = describe(2);
  // rfind with start position 0 can match only at the beginning, which makes this a prefix test;
  // the text after it is free to vary.
  EXPECT_EQ(fifth.rfind("The Mandelbrot Fifth fractal is exactly the same as the classic "
                        "Mandelbrot fractal except that instead of \"Z = Z * Z + C\" the formula "
                        "is \"Z = Z * Z * Z * Z * Z + C\". There are strong thematic",
                        0),
            0u);
  EXPECT_EQ(fifth.substr(fifth.size() - 44), "one less bulb than the power you raise Z to.");
  EXPECT_NE(std::string(describe(0)).find("\"Z = Z * Z * Z + C\". "), std::string::npos);
  EXPECT_NE(std::string(describe(8)).find("\"Z = Z^N + C\", where N is any real number. "),
            std::string::npos);
  EXPECT_NE(std::string(describe(9)).find("\"Z = Z^N + C\", where N is any complex number. "),
            std::string::npos);
  EXPECT_EQ(describe(10), nullptr);
}

TEST(ZpowerExports, GetSettingsChangesOnlyTheZoomLimit) {
  const auto getSettings = Bind<engine::GetSettingsFn>("GetSettings");
  for (int index : {0, 8, 9}) {
    for (int mode : {0, 1}) {
      engine::PluginModeSettings settings;
      // A recognisable fill in every byte makes a write to any other field show up in the memcmp
      // below. Only maxZoomCount is then set in the expected copy.
      std::memset(static_cast<void*>(&settings), 0xA5, sizeof settings);
      engine::PluginModeSettings expected = settings;
      expected.maxZoomCount = 7200;
      getSettings(index, mode, &settings);
      EXPECT_EQ(std::memcmp(&settings, &expected, sizeof settings), 0) << index << " " << mode;
    }
  }
}

TEST(ZpowerExports, PrecisionTexts) {
  const auto describe = Bind<engine::DescribeCurrentPrecisionFn>("DescribeCurrentPrecision");
  struct Case {
    int index, useFloat, bits;
    const char* text;
  };
  // The rows sit on both sides of each step. For fixed powers they fit 64 * ceil((bits + 2) / 60),
  // with 128 as the least: 118 gives 2 words, 119 gives 3, and 7138 gives 119 words or 7616 bits.
  // Formulas 8 and 9 step up 13 bits sooner, at 106 and 166.
  const Case cases[] = {
      {0, 1, 5000, "FPU calcs"},      {8, 1, 10, "FPU calcs"},      {0, 0, 118, "128 bit calcs"},
      {0, 0, 119, "192 bit calcs"},   {0, 0, 178, "192 bit calcs"}, {0, 0, 179, "256 bit calcs"},
      {7, 0, -50, "128 bit calcs"},   {8, 0, 105, "128 bit calcs"}, {8, 0, 106, "192 bit calcs"},
      {9, 0, 165, "192 bit calcs"},   {9, 0, 166, "256 bit calcs"}, {3, 0, 7138, "7616 bit calcs"},
      {3, 0, 7199, "7744 bit calcs"},
  };
  for (const Case& c : cases) {
    char text[100];
    const int result = describe(c.index, 0, c.useFloat, c.bits, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.index << " " << c.bits;
    // The text is written in both cases, but the return value is its length only for the
    // fixed-point answer; the FPU answer returns 0.
    EXPECT_EQ(result, c.useFloat != 0 ? 0 : int(std::strlen(c.text)));
  }
}

// Constructor's answers for a new formula and for saved blocks of every size
// and content a document can bring.
TEST(ZpowerSettings, ConstructorTable) {
  const auto construct = Bind<engine::ConstructorFn>("Constructor");
  const auto destruct = Bind<engine::DestructorFn>("Destructor");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int index;
    bool saved;
    Block block;
    int savedSize;
    int result;
    double re, im;
  };
  // Version 1 is read in full, and anything lower supplies only the real part, so version 0 with
  // (3.0, 7.0) gives (3.0, 0.5). Version 2 is refused, unless the block is too short to hold its
  // version: at 3 bytes it yields the defaults. Finite values are brought into 0 to 50, so -3.0
  // becomes 0.0 and 60.0 becomes 50.0.
  const Case cases[] = {
      {9, false, {}, 0, 1, 2.5, 0.5},
      {8, false, {}, 0, 1, 2.5, 0.0},
      {9, true, {0, 0, 3.0, 7.0}, 24, 1, 3.0, 0.5},
      {9, true, {1, 0, 3.0, 7.0}, 24, 1, 3.0, 7.0},
      {8, true, {1, 0, 4.25, 1.5}, 24, 1, 4.25, 1.5},
      {9, true, {2, 0, 3.0, 7.0}, 24, 0, 0, 0},
      {9, true, {-1, 0, 3.0, 7.0}, 24, 1, 3.0, 0.5},
      // Short blocks: a field the block does not hold keeps its default.
      {9, true, {1, 0, 3.0, 7.0}, 3, 1, 2.5, 0.5},
      {9, true, {1, 0, 3.0, 7.0}, 8, 1, 2.5, 0.5},
      {9, true, {1, 0, 3.0, 7.0}, 16, 1, 3.0, 0.5},
      {9, true, {2, 0, 3.0, 7.0}, 3, 1, 2.5, 0.5},
      // Values no dialog can enter: defaults for the non-finite, the range for the rest.
      {9, true, {1, 0, nan, nan}, 24, 1, 2.5, 0.5},
      {9, true, {1, 0, inf, -inf}, 24, 1, 2.5, 0.5},
      {8, true, {1, 0, 1e300, -1e300}, 24, 1, 50.0, 0.0},
      {9, true, {1, 0, -3.0, 60.0}, 24, 1, 0.0, 50.0},
  };
  for (const Case& c : cases) {
    Block saved = c.block;
    // The pointer is both input and output: it goes in as the saved block, or null for a new
    // formula, and comes back as the block that was made.
    void* block = c.saved ? &saved : nullptr;
    int size = c.savedSize;
    ASSERT_EQ(construct(c.index, &block, &size), c.result) << c.index << " " << c.re;
    // A refusal leaves the caller's pointer in place and makes nothing, so there is no block to
    // inspect or to destroy.
    if (c.result == 0) {
      EXPECT_EQ(block, &saved);
      continue;
    }
    ASSERT_NE(block, nullptr);
    // The result must be a separate allocation, since it goes to Destructor below and the saved
    // block here lives on the stack.
    ASSERT_NE(block, &saved);
    EXPECT_EQ(size, 24);
    Block made;
    std::memcpy(&made, block, sizeof made);
    EXPECT_EQ(made.version, 1);
    EXPECT_EQ(made.padding, 0) << "the padding reaches documents";
    EXPECT_EQ(made.exponentRe, c.re) << c.block.exponentRe;
    EXPECT_EQ(made.exponentIm, c.im) << c.block.exponentIm;
    destruct(c.index, block);
  }
  // Formulas without a block leave both arguments alone.
  void* block = reinterpret_cast<void*>(0x1234);
  // Marker values that are compared but never dereferenced; any change to either would show that a
  // fixed-power formula touched its arguments.
  int size = 77;
  EXPECT_EQ(construct(3, &block, &size), 1);
  EXPECT_EQ(block, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(size, 77);
}

TEST(ZpowerSettings, DescribeSetupInfo) {
  const auto describe = Bind<engine::DescribeSetupInfoFn>("DescribeSetupInfo");
  struct Case {
    int index;
    Block block;
    const char* text;
  };
  // The imaginary part picks the form, not the index: zero prints one number even for formula 9,
  // and NaN, which is unequal to zero, prints the pair even for formula 8.
  const Case cases[] = {
      {8, {1, 0, 2.5, 0.0}, "Exponent: 2.500"},
      {9, {1, 0, 2.5, 0.5}, "Exponent: (2.500, 0.500)"},
      {9, {1, 0, 3.0, 0.0}, "Exponent: 3.000"},
      {8, {1, 0, 2.5, std::nan("")}, "Exponent: (2.500, nan)"},
  };
  for (const Case& c : cases) {
    char text[100];
    EXPECT_EQ(describe(c.index, &c.block, text, sizeof text), int(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
  }
  char text[8];
  std::memset(text, 'x', sizeof text);
  const Block block{1, 0, 2.5, 0.0};
  // With room for 5 bytes, four characters and the terminator fit. The return value is the 4
  // characters written, not the 15 of the full text.
  EXPECT_EQ(describe(8, &block, text, 5), 4);
  EXPECT_STREQ(text, "Expo");
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(describe(3, &block, text, sizeof text), 0);
  EXPECT_EQ(text[0], 'x');
}

// The record only points at the block, so the block must outlive every calculation made with it.
// wantFinalZ is not set here; a test that depends on it sets it itself.
engine::CalcFloatRecord Request(double x, double y, double cx, double cy, int limit, void* block) {
  engine::CalcFloatRecord request;
  request.x = x;
  request.y = y;
  request.seedX = cx;
  request.seedY = cy;
  request.maxIterations = limit;
  request.settings = block;
  return request;
}

// The kernel follows the exponent, not the index: formula 9 with a real
// exponent is formula 8, formula 8 with 3.0 is formula 0 without its shortcut.
TEST(ZpowerFloat, KernelFollowsTheExponent) {
  const auto julia = Bind<engine::CalcJuliaFloatFn>("CalcJuliaFloat");
  Block real{1, 0, 2.5, 0.0}, three{1, 0, 3.0, 0.0};
  // Both steps are exact binary fractions, so the grid reaches its end points and passes through
  // exactly 0 on both axes.
  for (double x = -1.5; x <= 1.5; x += 0.125) {
    for (double y = -1.25; y <= 1.25; y += 0.25) {
      for (int want : {0, 1}) {
        // Each call gets its own copy, because a calculation may write the final point back into x
        // and y.
        engine::CalcFloatRecord a = Request(x, y, x, y, 300, &real), b = a;
        a.wantFinalZ = b.wantFinalZ = want;
        EXPECT_EQ(julia(8, &a), julia(9, &b)) << x << " " << y;
        // The 16 bytes are x and y together. Comparing bits rather than values also tells -0.0
        // from 0.0 and lets equal NaNs match.
        EXPECT_EQ(std::memcmp(&a.x, &b.x, 16), 0);
        engine::CalcFloatRecord c = Request(x, y, x, y, 300, &three), d = c;
        c.wantFinalZ = d.wantFinalZ = want;
        d.settings = nullptr;
        // Only the counts are compared for this pair; the final points are not required to agree.
        EXPECT_EQ(julia(8, &c), julia(0, &d)) << x << " " << y;
      }
    }
  }
}

// Formulas that need their block answer 0 without one, and an index the
// plug-in never offered is answered without iterating.
TEST(ZpowerFloat, MissingBlockAndUnknownIndex) {
  const auto point = Bind<engine::CalcPointFloatFn>("CalcPointFloat");
  for (int index : {8, 9, 10, -1}) {
    engine::CalcFloatRecord request = Request(0.1, 0.1, 0.1, 0.1, 100, nullptr);
    EXPECT_EQ(point(index, &request), 0) << index;
    // The starting point must still be there, which shows that no result was written back.
    EXPECT_EQ(request.x, 0.1);
  }
}

// Mirrored pixels of every symmetric formula give the same count.
TEST(ZpowerFloat, SymmetryPairsAgree) {
  const auto reflect = Bind<engine::GetReflectTypeFn>("GetReflectType");
  Block blocks[2] = {{1, 0, 2.5, 0.0}, {1, 0, 2.5, 0.5}};
  for (int mode : {0, 1}) {
    const auto calc =
        Bind<engine::CalcPointFloatFn>(mode == 0 ? "CalcPointFloat" : "CalcJuliaFloat");
    for (int index = 0; index < 10; ++index) {
      const int code = reflect(index, mode);
      if (code == 0) continue;
      void* block = index >= 8 ? &blocks[index - 8] : nullptr;
      // The Julia constant lies off both axes, so it brings no extra symmetry of its own that
      // could hide a wrong code.
      const double sx = 0.31, sy = 0.47;
      for (double x = -1.3; x <= 1.3; x += 0.0625) {
        // Starting at 0.03 keeps y above the real axis, where a point would be its own mirror
        // image and the check would prove nothing.
        for (double y = 0.03; y <= 1.3; y += 0.0625) {
          // For points the constant is the pixel itself and is mirrored with it; for Julia it
          // stays at (sx, sy) while only the start moves.
          auto count = [&](double px, double py, double cx, double cy) {
            engine::CalcFloatRecord r =
                Request(px, py, mode == 0 ? px : cx, mode == 0 ? py : cy, 500, block);
            return calc(index, &r);
          };
          const int base = count(x, y, sx, sy);
          // Code 1 mirrors across the real axis, 2 across the imaginary axis and 3 across both. An
          // odd power has both for points: (-c)^3 + (-c) = -(c^3 + c), which has the same size.
          if (code == 1 || code == 3) {
            EXPECT_EQ(count(x, -y, sx, sy), base) << index;
          }
          if (code == 2 || code == 3) {
            EXPECT_EQ(count(-x, y, sx, sy), base) << index;
          }
          // Code 4 is a half turn, not a mirror: with an even power (-z)^4 = z^4, so both starts
          // coincide after one step, whatever the constant.
          if (code == 4) {
            EXPECT_EQ(count(-x, -y, sx, sy), base) << index;
          }
        }
      }
    }
  }
}

}  // namespace

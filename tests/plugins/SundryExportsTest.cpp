// Sundry.so and Veiled.so loaded as the explorer loads them: which exports
// are one function, and the answers of their descriptive exports.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/PluginInterface.h"
#include "platform/SharedLibrary.h"

namespace {

// Loaded once on first use and kept to the end of the program, so exports bound from it stay
// callable in every test.
const platform::SharedLibrary& Sundry() {
  static const platform::SharedLibrary plugin(SUNDRY_PLUGIN);
  return plugin;
}

const platform::SharedLibrary& Veiled() {
  static const platform::SharedLibrary plugin(VEILED_PLUGIN);
  return plugin;
}

TEST(SundryExports, SharedFunctions) {
  for (const platform::SharedLibrary* plugin : {&Sundry(), &Veiled()}) {
    ASSERT_TRUE(plugin->loaded()) << plugin->error();
    EXPECT_EQ(plugin->Find("CalcPointFloat"), plugin->Find("CalcJuliaFloat"));
    EXPECT_EQ(plugin->Find("CalcPointFixed"), plugin->Find("CalcJuliaFixed"));
    // Two exports that are both missing would compare equal as null, so the fixed calculation is
    // also required to exist.
    EXPECT_NE(plugin->Find("CalcPointFixed"), nullptr);
  }
  // One function under both names means that each formula's equation label is its name.
  EXPECT_EQ(Sundry().Find("GetEquationLabel"), Sundry().Find("GetFractalName"));
}

TEST(SundryExports, FormulaTable) {
  const auto name = Sundry().Bind<engine::GetFractalNameFn>("GetFractalName");
  const auto description = Sundry().Bind<engine::GetFractalDescriptionFn>("GetFractalDescription");
  const auto reflect = Sundry().Bind<engine::GetReflectTypeFn>("GetReflectType");
  const auto accuracy =
      Sundry().Bind<engine::GetMaxFloatPixelAccuracyFn>("GetMaxFloatPixelAccuracy");
  struct Case {
    const char* name;
    int point, julia;
  };
  // The two numbers are the answers of GetReflectType for mode 0, the point variant, and mode 1,
  // the Julia variant. The rows stand in the order of the formula index.
  const Case cases[] = {{"Barnsley1", 1, 4}, {"Barnsley2", 2, 4}, {"Barnsley3", 1, 0}};
  for (int index = 0; index < 3; ++index) {
    EXPECT_STREQ(name(index), cases[index].name);
    EXPECT_EQ(reflect(index, 0), cases[index].point);
    EXPECT_EQ(reflect(index, 1), cases[index].julia);
    EXPECT_EQ(accuracy(index, 0), 45);
    EXPECT_EQ(accuracy(index, 1), 45);
    EXPECT_NE(std::string(description(index)).find("Mandelbrot and Julia variants"),
              std::string::npos);
  }
  // The first index past the end and the one before the start: there is no name, while the
  // description is an empty string and not null, so callers have to treat the two differently.
  for (int index : {3, -1}) {
    EXPECT_EQ(name(index), nullptr);
    EXPECT_STREQ(description(index), "");
    EXPECT_EQ(reflect(index, 0), 0);
    engine::CalcFloatRecord request;
    request.x = request.seedX = 0.1;
    // With a limit of 50 the 0 returned below comes from the unknown index and not from a limit
    // that allows no iterations. The start in x must stay untouched as well.
    request.maxIterations = 50;
    EXPECT_EQ(Sundry().Bind<engine::CalcPointFloatFn>("CalcPointFloat")(index, &request), 0);
    EXPECT_EQ(request.x, 0.1);
  }
}

TEST(VeiledExports, NameAndDescription) {
  EXPECT_STREQ(Veiled().Bind<engine::GetFractalNameFn>("GetFractalName")(0), "Hidden Mandelbrot");
  const std::string text =
      Veiled().Bind<engine::GetFractalDescriptionFn>("GetFractalDescription")(5);
  // Searching backwards from position 0 can match only at the very beginning, so this asks whether
  // the text starts with the phrase.
  EXPECT_EQ(text.rfind("This fractal uses a more complex variation on the traditional", 0), 0u);
  EXPECT_NE(text.find("hidden amongst the draperies. And no, that horizontal black line"),
            std::string::npos);
  const std::string end = "very consistent straight black line is properly produced.";
  // Compares the tail of the text. If the text were shorter than the ending, the subtraction would
  // wrap and substr would throw, which fails the test as well.
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(SundryExports, SettingsAndPrecisionTexts) {
  for (const platform::SharedLibrary* plugin : {&Sundry(), &Veiled()}) {
    const auto getSettings = plugin->Bind<engine::GetSettingsFn>("GetSettings");
    for (int mode : {0, 1}) {
      engine::PluginModeSettings settings;
      // The pattern fills every field, so the comparison of the whole record shows that the zoom
      // limit is the only thing these plug-ins set; the bailout radius keeps the caller's value.
      std::memset(static_cast<void*>(&settings), 0x5A, sizeof settings);
      engine::PluginModeSettings expected = settings;
      expected.maxZoomCount = 7200;
      getSettings(1, mode, &settings);
      EXPECT_EQ(std::memcmp(&settings, &expected, sizeof settings), 0);
    }
    const auto describe =
        plugin->Bind<engine::DescribeCurrentPrecisionFn>("DescribeCurrentPrecision");
    struct Case {
      int useFloat, bits;
      const char* text;
    };
    // The first row has 300 bits and still reads "FPU calcs", so the float flag goes before the
    // bit count. The others lie on both sides of the steps at 89 and 149, where one more 64 bit
    // word is added.
    const Case cases[] = {{1, 300, "FPU calcs"},     {0, 0, "192 bit calcs"},
                          {0, 88, "192 bit calcs"},  {0, 89, "256 bit calcs"},
                          {0, 148, "256 bit calcs"}, {0, 149, "320 bit calcs"}};
    for (const Case& c : cases) {
      char text[100];
      describe(0, 0, c.useFloat, c.bits, text, sizeof text);
      EXPECT_STREQ(text, c.text) << c.bits;
    }
  }
}

// Barnsley2's Julia request and its point request with the seed at the pixel
// are the same computation.
TEST(SundryFloat, PointIsJuliaWithTheSeedAtThePixel) {
  const auto point = Sundry().Bind<engine::CalcPointFloatFn>("CalcPointFloat");
  // 0.25 is exact in binary, so the loop reaches 1.0 without rounding and covers nine points.
  for (double x = -1.0; x <= 1.0; x += 0.25) {
    engine::CalcFloatRecord a;
    a.x = a.seedX = x;
    a.y = a.seedY = 0.7;
    a.maxIterations = 300;
    // Copied before either call, because a calculation may change x and y of its record. The two
    // requests then differ in the mode alone, and the seed equals the pixel in both.
    engine::CalcFloatRecord b = a;
    b.mode = 1;
    EXPECT_EQ(point(1, &a), point(1, &b));
  }
}

// A limit of 0 or less gives 0 and leaves the start as it was, however far
// below zero it lies, at a start whose orbit never leaves.
TEST(SundryFloat, LimitsOfZeroOrLessGiveZero) {
  struct Case {
    const platform::SharedLibrary* plugin;
    int index;
  };
  for (const Case& c :
       {Case{&Sundry(), 0}, Case{&Sundry(), 1}, Case{&Sundry(), 2}, Case{&Veiled(), 0}}) {
    // The values go down to the lowest int, where even taking 8 from INT_MIN + 7 would overflow.
    // The limit therefore has to be tested before any arithmetic is done on it.
    for (int limit : {0, -1, -7, -8, INT_MIN + 7, INT_MIN}) {
      engine::CalcFloatRecord request;
      // At this start the orbit would run on to any positive limit, so the 0 cannot come from an
      // early escape. y is not set and is expected to keep its initial 0.
      request.x = request.seedX = -0.5;
      request.maxIterations = limit;
      EXPECT_EQ(c.plugin->Bind<engine::CalcPointFloatFn>("CalcPointFloat")(c.index, &request), 0)
          << c.index << " " << limit;
      EXPECT_EQ(request.x, -0.5);
      EXPECT_EQ(request.y, 0.0);
    }
  }
}

// The real segment of the classic set shows as a line of points that never
// leave; a start outside comes back unchanged.
TEST(VeiledFloat, RealSegmentAndStartOutside) {
  const auto point = Veiled().Bind<engine::CalcPointFloatFn>("CalcPointFloat");
  // The segment runs from -2 to 0.25, so -1.99 and 0.2499 test it just inside both ends. A count
  // equal to the limit means that the orbit never left.
  for (double x : {-1.99, -1.0, -0.5, 0.0, 0.2499}) {
    engine::CalcFloatRecord request;
    request.x = request.seedX = x;
    request.maxIterations = 1000;
    EXPECT_EQ(point(0, &request), 1000) << x;
    // On the real axis y has to stay exactly 0; the smallest rounding residue would take the orbit
    // off the line.
    EXPECT_EQ(request.y, 0.0);
  }
  engine::CalcFloatRecord outside;
  // The squared distance is 1.5^2 + 1.5^2 = 4.5, outside the circle of radius 2 before the first
  // step, so nothing is iterated.
  outside.x = outside.seedX = 1.5;
  outside.y = outside.seedY = 1.5;
  outside.maxIterations = 1000;
  EXPECT_EQ(point(0, &outside), 0);
  EXPECT_EQ(outside.x, 1.5);
  EXPECT_EQ(outside.y, 1.5);
}

}  // namespace

namespace {

// Loading and unloading again and again, with a settings block made and freed
// and the describing exports called each time, leaves nothing behind (the
// sanitizer build checks for leaks).
TEST(FormulaPlugins, LoadAndUnloadCycles) {
  for (int cycle = 0; cycle < 20; ++cycle) {
    for (const char* path : {ZPOWER_PLUGIN, SUNDRY_PLUGIN, VEILED_PLUGIN}) {
      // The library belongs to this pass of the loop and is released at its end, so everything
      // bound from it must be used before then.
      platform::SharedLibrary plugin(path);
      ASSERT_TRUE(plugin.loaded()) << plugin.error();
      EXPECT_NE(plugin.Bind<engine::GetFractalDescriptionFn>("GetFractalDescription")(0), nullptr);
      // A plug-in without this export keeps no settings block, and the part below is skipped for
      // it.
      if (const auto construct = plugin.Bind<engine::ConstructorFn>("Constructor")) {
        void* block = nullptr;
        int size = 0;
        // A null block with size 0 asks for the settings of a new formula.
        ASSERT_EQ(construct(9, &block, &size), 1);
        // The block is given back to the plug-in that made it while that plug-in is still loaded,
        // since the code that frees it goes away with the library.
        plugin.Bind<engine::DestructorFn>("Destructor")(9, block);
      }
    }
  }
}

}  // namespace

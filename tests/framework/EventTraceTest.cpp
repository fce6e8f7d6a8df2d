/*
 * Checks the trace providers from switching them on to the event that comes out. The fixture
 * installs Record as the event sink and TestClock as the clock, so written events land in the
 * Events() list and durations follow g_now alone. Tests switch a provider on through
 * EtwEnableCallback, a probe semaphore or an environment variable, run scopes or writers, then
 * compare the list. Provider states, semaphores, sink and clock are shared by the whole process,
 * so the fixture resets providers around each test, while a raised semaphore must be lowered by
 * the test itself. The last test instead reads the probe notes out of the built module with
 * readelf.
 */
#include "framework/EventTrace.h"

#include <dlfcn.h>
#include <printf.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/Stopwatch.h"
#include "platform/TraceProbes.h"

using namespace framework;

// Probe semaphores, raised by a tracer while it is attached; the tests raise
// them the same way.
extern "C" unsigned short kelvane_main_begin_semaphore;
extern "C" unsigned short kelvane_input_mouse_move_semaphore;
extern "C" unsigned short kelvane_worker_end_semaphore;

namespace {

// Holds its own copies of the text and both arrays, so a test can still compare them after the
// scope or writer that passed the event has returned.
struct Recorded {
  const EtwProviderState* provider;
  int id;
  std::string text;
  std::vector<int32_t> integers;
  std::vector<float> floats;
};

// One list for the whole process, built on first use and emptied by SetUp. It has no lock: the
// test that writes from a second thread joins it before the main thread goes on.
std::vector<Recorded>& Events() {
  static std::vector<Recorded> events;
  return events;
}

// The sink that SetUp installs. A null text is stored as "", so the list can't tell a null text
// from an empty one; a count of zero gives an empty vector.
void Record(const EtwEvent& event) {
  Events().push_back({event.provider, event.id, event.text ? event.text : "",
                      std::vector<int32_t>(event.integers, event.integers + event.integerCount),
                      std::vector<float>(event.floats, event.floats + event.floatCount)});
}

// Seconds. SetUp doesn't reset it, so expectations must rest on differences: adding 0.25 inside a
// scope makes its duration 250 ms.
double g_now = 100.0;
double TestClock() {
  return g_now;
}

// SetUp and TearDown disable what is listed here. A provider missing from it would carry its
// enabled state from one test into the next.
EtwProviderState* const kProviders[] = {&EtwMainProvider, &EtwWorkerProvider, &EtwFrameProvider,
                                        &EtwInputProvider};

class EventTrace : public ::testing::Test {
 protected:
  // The death test calls this by hand too, inside its child process, so it must work when run
  // twice in a row.
  void SetUp() override {
    for (EtwProviderState* provider : kProviders) {
      EtwEnableCallback(kEtwControlDisable, 0, 0, 0, provider);
    }
    Events().clear();
    SetEtwEventSink(Record);
    SetSecondsClock(TestClock);
  }
  // Providers are switched off before the sink and clock go back to null, so none is left enabled
  // once the recording ends.
  void TearDown() override {
    for (EtwProviderState* provider : kProviders) {
      EtwEnableCallback(kEtwControlDisable, 0, 0, 0, provider);
    }
    SetEtwEventSink(nullptr);
    SetSecondsClock(nullptr);
  }
  // The default mask covers normal-frequency events but not high-frequency ones such as mouse
  // moves; a test that wants those passes its own mask. A matchAll of 0 demands no bits.
  static void Enable(EtwProviderState& provider, uint64_t matchAny = kEtwNormalFrequency,
                     uint64_t matchAll = 0) {
    EtwEnableCallback(kEtwControlEnable, 0, matchAny, matchAll, &provider);
  }
};

// Counts how often a "%W" conversion is formatted, to see whether EtwPrintf
// formats at all.
int g_formatted = 0;
// Runs once for each %W that is really formatted. As a printf handler it has to return the number
// of characters written, here 1, which printf adds to its total.
int PrintCounted(FILE* stream, const printf_info*, const void* const*) {
  ++g_formatted;
  return std::fprintf(stream, "W");
}
// Tells printf that %W takes one int. The return value is the number of arguments needed, even
// when count leaves no room to store their types.
int CountedArguments(const printf_info*, size_t count, int* types, int*) {
  if (count > 0) types[0] = PA_INT;
  return 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
// A function of its own keeps the switched-off warnings to this one call: the compiler's format
// check can't know %W, which is registered at run time.
void PrintfWithCountedConversion() {
  EtwPrintf("counted %W", 1);
}
#pragma GCC diagnostic pop

TEST_F(EventTrace, NothingIsWrittenOrFormattedWhileDisabled) {
  register_printf_specifier('W', PrintCounted, CountedArguments);
  {
    EtwScope scope("Zoom bitmap");
    EtwWorkerScope worker("AcquireHomeWork");
    PrintfWithCountedConversion();
    EtwRenderFrameMark();
  }
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(g_formatted, 0);
  for (const EtwProviderState* provider : kProviders) EXPECT_FALSE(EtwIsEnabled(*provider));

  // The same call now formats once. This shows that the zero above came from the disabled provider
  // and not from a %W that printf failed to recognise.
  Enable(EtwMainProvider);
  PrintfWithCountedConversion();
  EXPECT_EQ(g_formatted, 1);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].id, kEtwMark);
  EXPECT_EQ(Events()[0].text, "counted W");
}

// A keyword passes when it shares a bit with matchAny and contains every bit of matchAll. With any
// 0x3 and all 0x2, keyword 0x1 shares a bit but lacks 0x2, so it fails, while 0x2 passes both
// checks. Asked without a keyword, EtwIsEnabled looks at the enabled flag alone, which is why it
// holds even for the 0x0 row.
TEST_F(EventTrace, EnabledRuleFollowsTheKeywordMasks) {
  const struct {
    uint64_t matchAny, matchAll;
    bool normal, high;  // clicks, wheel and keys; mouse moves
  } cases[] = {
      {0x1, 0, true, false},    {0x2, 0, false, true},
      {0x3, 0, true, true},     {0x0, 0, false, false},  // nothing in common with any keyword
      {0x3, 0x2, false, true},                           // match-all demands a bit that 0x1 lacks
      {0x3, 0x4, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "any " << c.matchAny << " all " << c.matchAll);
    // There is no disable between the rows: each enable has to replace both masks of the row
    // before, not add to them.
    Enable(EtwInputProvider, c.matchAny, c.matchAll);
    EXPECT_TRUE(EtwIsEnabled(EtwInputProvider));
    EXPECT_EQ(EtwIsEnabled(EtwInputProvider, kEtwNormalFrequency), c.normal);
    EXPECT_EQ(EtwIsEnabled(EtwInputProvider, kEtwHighFrequency), c.high);
  }
  // Keyword 0 (the worker's) needs only the enabled flag.
  Enable(EtwWorkerProvider, 0);
  EXPECT_TRUE(EtwIsEnabled(EtwWorkerProvider, 0));
  // Other control codes change nothing; a null context is ignored.
  EtwEnableCallback(2, 0, 0, 0, &EtwInputProvider);
  EXPECT_TRUE(EtwIsEnabled(EtwInputProvider));
  EtwEnableCallback(kEtwControlDisable, 0, 0, 0, nullptr);
  EtwEnableCallback(kEtwControlDisable, 0, 0, 0, &EtwInputProvider);
  EXPECT_FALSE(EtwIsEnabled(EtwInputProvider));
  // Disabling clears the mask as well as the flag; the last row of the table had left 0x3 in it.
  EXPECT_EQ(EtwInputProvider.matchAnyKeyword.load(), 0u);
}

// No Enable here: a semaphore above zero is enough to switch the provider on, but just for the
// keyword of the probe it belongs to. Back at zero, the provider is off again. It is a count,
// hence ++ and -- instead of setting a value.
TEST_F(EventTrace, AttachedProbeEnablesItsProviderForItsKeyword) {
  ++kelvane_input_mouse_move_semaphore;
  EXPECT_TRUE(EtwIsEnabled(EtwInputProvider));
  EXPECT_TRUE(EtwIsEnabled(EtwInputProvider, kEtwHighFrequency));
  EXPECT_FALSE(EtwIsEnabled(EtwInputProvider, kEtwNormalFrequency));
  EXPECT_FALSE(EtwIsEnabled(EtwMainProvider));
  --kelvane_input_mouse_move_semaphore;
  EXPECT_FALSE(EtwIsEnabled(EtwInputProvider));

  // Raising the begin semaphore alone lets the End through as well, because the check is made by
  // provider and keyword, not by single probe. The inner braces matter: the scope must close, and
  // write its End, while the semaphore is still up.
  ++kelvane_main_begin_semaphore;
  { EtwScope scope("Assigning homework"); }
  --kelvane_main_begin_semaphore;
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[0].id, kEtwBegin);
  EXPECT_EQ(Events()[1].id, kEtwEnd);

  // The other way round: the end semaphore also lets the Begin through, so two more events join
  // the two above.
  ++kelvane_worker_end_semaphore;
  { EtwWorkerScope scope("AcquireHomeWork"); }
  --kelvane_worker_end_semaphore;
  EXPECT_EQ(Events().size(), 4u);
}

// The clock moves 0.5 s in the outer scope and 0.25 s in the inner one, so the inner End reports
// 250 ms and the outer one 750 ms. The scope on the other thread reports 0 because the clock
// stands still during it.
TEST_F(EventTrace, NestedScopesReportDepthAndDuration) {
  Enable(EtwMainProvider);
  {
    EtwScope outer("Zoom bitmap");
    g_now += 0.5;
    int32_t otherThreadDepth = -1;
    // Joined at once, so that the order of events is fixed and otherThreadDepth can be read
    // without a race.
    std::thread([&] {
      EtwScope scope("on another thread");
      // The last event is the Begin that the scope above has just written. Its depth is 0 although
      // the outer scope is still open on the main thread.
      otherThreadDepth = Events().back().integers[0];
    }).join();
    EXPECT_EQ(otherThreadDepth, 0) << "depth is counted per thread";
    {
      EtwScope inner("Assigning homework");
      g_now += 0.25;
    }
  }
  const struct {
    int id;
    const char* text;
    int32_t depth;
    float durationMs;  // End only
  } expected[] = {
      {kEtwBegin, "Zoom bitmap", 0, 0},           {kEtwBegin, "on another thread", 0, 0},
      {kEtwEnd, "on another thread", 0, 0},       {kEtwBegin, "Assigning homework", 1, 0},
      {kEtwEnd, "Assigning homework", 1, 250.0f}, {kEtwEnd, "Zoom bitmap", 0, 750.0f},
  };
  ASSERT_EQ(Events().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Recorded& event = Events()[i];
    EXPECT_EQ(event.provider, &EtwMainProvider);
    EXPECT_EQ(event.id, expected[i].id);
    EXPECT_EQ(event.text, expected[i].text);
    EXPECT_EQ(event.integers, std::vector<int32_t>{expected[i].depth});
    // Begin rows carry a 0 in the table just to fill the field; their floats aren't compared.
    if (event.id == kEtwEnd) {
      ASSERT_EQ(event.floats.size(), 1u);
      EXPECT_FLOAT_EQ(event.floats[0], expected[i].durationMs);
    }
  }
}

// A mask of 0 shares no bit with any keyword, yet both events arrive, because the worker scope
// goes by the enabled flag. SetEndLabel changes the text of the End alone: the Begin was written
// by the constructor before the call.
TEST_F(EventTrace, WorkerScopeIgnoresKeywordsAndTakesItsEndLabel) {
  Enable(EtwWorkerProvider, 0);
  {
    EtwWorkerScope scope("AcquireHomeWork");
    scope.SetEndLabel("AcquireHomeWork - success");
  }
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[0].provider, &EtwWorkerProvider);
  EXPECT_EQ(Events()[0].text, "AcquireHomeWork");
  EXPECT_EQ(Events()[1].text, "AcquireHomeWork - success");
  EXPECT_EQ(Events()[1].integers[0], 0);
  // The main provider is not involved.
  EXPECT_FALSE(EtwIsEnabled(EtwMainProvider));
}

// A scope asks whether the provider is enabled at each end separately, so one that began too early
// still writes its End. Depth has to be counted while disabled too, or that lone End would leave
// it one too low for the scopes that follow.
TEST_F(EventTrace, ScopeThatSpansTheEnableWritesAnEndWithoutBegin) {
  {
    EtwScope early("begun while disabled");
    Enable(EtwMainProvider);
    g_now += 1.0;
  }
  { EtwScope later("Zoom bitmap"); }
  ASSERT_EQ(Events().size(), 3u);
  EXPECT_EQ(Events()[0].id, kEtwEnd);
  EXPECT_EQ(Events()[0].text, "begun while disabled");
  EXPECT_EQ(Events()[0].integers[0], 0);
  // The clock did move by a second, but the scope took no start time while disabled, so it reports
  // 0 and not a made-up figure.
  EXPECT_EQ(Events()[0].floats[0], 0.0f) << "no start, no duration";
  EXPECT_EQ(Events()[1].integers[0], 0) << "the depth stays balanced";
  EXPECT_EQ(Events()[2].integers[0], 0);
}

// No provider is enabled here, and still every call is recorded: these writers don't check for
// themselves, so the check is up to the code that calls them.
TEST_F(EventTrace, WritersCarryTheirFields) {
  // A null text is written as the word "NULL". Record would have shown "" had the null itself been
  // passed on.
  EtwWriteMark(nullptr);
  EtwWritePercentageDone(42.5f);
  EtwWriteMagnificationChange(3.0f, 87.5f);
  // Shares its event id with the magnification change above; the text is what tells the two apart.
  EtwWriteZoomLevel(12.25f, 16.5f);
  // The first argument becomes the event id and the second the first integer: a right double click
  // arrives as 102, the left button as 0. Coordinates and the wheel amount keep their sign, as the
  // -1 and -120 below show.
  EtwWriteMouseButton(kEtwMouseDown, kEtwRightDoubleClick, 0x8, 10, 20);
  EtwWriteMouseButton(kEtwMouseUp, kEtwLeftButton, 0x1, -1, 2);
  EtwWriteMouseMove(0x2, 3, 4);
  EtwWriteMouseWheel(0x4, -120, 5, 6);
  EtwWriteKeyDown(0x25, 1, 0x14b);
  const struct {
    const EtwProviderState* provider;
    int id;
    const char* text;
    std::vector<int32_t> integers;
    std::vector<float> floats;
  } expected[] = {
      {&EtwMainProvider, kEtwMark, "NULL", {}, {}},
      {&EtwMainProvider, kEtwPercentageDone, "Percentage done", {}, {42.5f}},
      {&EtwMainProvider,
       kEtwMagnificationChange,
       "New magnification/old percent-done are:",
       {},
       {3.0f, 87.5f}},
      {&EtwMainProvider,
       kEtwMagnificationChange,
       "Zoom level/duration (ms) are",
       {},
       {12.25f, 16.5f}},
      {&EtwInputProvider, kEtwMouseDown, "", {102, 0x8, 10, 20}, {}},
      {&EtwInputProvider, kEtwMouseUp, "", {0, 0x1, -1, 2}, {}},
      {&EtwInputProvider, kEtwMouseMove, "", {0x2, 3, 4}, {}},
      {&EtwInputProvider, kEtwMouseWheel, "", {0x4, -120, 5, 6}, {}},
      {&EtwInputProvider, kEtwKeyDown, "", {0x25, 1, 0x14b}, {}},
  };
  // Has to be an ASSERT: the loop indexes Events() by the table's size and would run past a
  // shorter list.
  ASSERT_EQ(Events().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Events()[i].provider, expected[i].provider);
    EXPECT_EQ(Events()[i].id, expected[i].id);
    EXPECT_EQ(Events()[i].text, expected[i].text);
    EXPECT_EQ(Events()[i].integers, expected[i].integers);
    EXPECT_EQ(Events()[i].floats, expected[i].floats);
  }
}

// The limit applies to the formatted result, so 1500 characters brought in through %s come out as
// the first 999. A longer text is shortened, not dropped.
TEST_F(EventTrace, PrintfTextIsCutAt999Characters) {
  Enable(EtwMainProvider);
  EtwPrintf("Zooming by %1.2f around (%d,%d)", 2.0, 10, 20);
  EtwPrintf("%s", std::string(1500, 'x').c_str());
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[0].text, "Zooming by 2.00 around (10,20)");
  EXPECT_EQ(Events()[1].text, std::string(999, 'x'));
}

// The frame counter and the previous mark belong to the process, so this
// runs in a fresh one.
TEST_F(EventTrace, FirstFrameMarkHasNoDurationAndLaterOnesTheGap) {
  // In this style each EXPECT_EXIT starts the test program anew, so the frame count begins at zero
  // whatever ran before. In the first child the disabled mark is frame 0 and leaves its time
  // behind; 0.040 s later frame 1 reports 40 ms, then frame 2 reports 16 ms. The child hands its
  // verdict back as the exit code, and the ranges allow for float rounding.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetUp();
        EtwRenderFrameMark();  // while disabled: counted, not written
        Enable(EtwFrameProvider);
        g_now += 0.040;
        EtwRenderFrameMark();
        g_now += 0.016;
        EtwRenderFrameMark();
        const bool ok = Events().size() == 2 && Events()[0].integers[0] == 1 &&
                        Events()[1].integers[0] == 2 && Events()[0].floats[0] > 39.99f &&
                        Events()[0].floats[0] < 40.01f && Events()[1].floats[0] > 15.99f &&
                        Events()[1].floats[0] < 16.01f;
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // A second fresh process, where no mark of any kind came before: the first one has no gap to
  // measure and reports exactly 0.
  EXPECT_EXIT(
      {
        SetUp();
        Enable(EtwFrameProvider);
        EtwRenderFrameMark();
        std::_Exit(Events().size() == 1 && Events()[0].floats[0] == 0.0f ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(EventTrace, EnvironmentSwitchEnablesProvidersAtStart) {
  // One entry of each kind: a bare name, which enables the high-frequency keyword too; a name with
  // a mask, after a blank; an unknown name, which is skipped without stopping the rest; and a mask
  // that is no number.
  setenv("KELVANE_TRACE", "main, input:0x2,bogus,frame:zz", 1);
  EtwInit();
  // The variable is needed just during EtwInit. Removing it before the checks keeps it from later
  // tests even if one of them fails.
  unsetenv("KELVANE_TRACE");
  EXPECT_TRUE(EtwIsEnabled(EtwMainProvider, kEtwHighFrequency));
  EXPECT_TRUE(EtwIsEnabled(EtwInputProvider, kEtwHighFrequency));
  EXPECT_FALSE(EtwIsEnabled(EtwInputProvider, kEtwNormalFrequency));
  EXPECT_FALSE(EtwIsEnabled(EtwFrameProvider)) << "a malformed mask enables nothing";
  EXPECT_FALSE(EtwIsEnabled(EtwWorkerProvider));
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].id, kEtwThreadId);
  EXPECT_EQ(Events()[0].text, "Main thread");
  // The one integer is the kernel's id of the calling thread, which here is the thread that runs
  // the test.
  EXPECT_EQ(Events()[0].integers, std::vector<int32_t>{int32_t(gettid())});
}

// The program carries a note per probe, each naming its semaphore.
TEST(EventTraceProbes, ProgramCarriesTheProbeNotes) {
  // The probes come with the program's platform library, which a tracer
  // attached to the program sees with it.
  Dl_info module{};
  // Any address inside the module would do. dladdr returns 0 on failure and otherwise gives the
  // path of the file that holds the address, which readelf then opens.
  ASSERT_NE(dladdr(reinterpret_cast<const void*>(&platform::FireMainBegin), &module), 0);
  ASSERT_NE(module.dli_fname, nullptr);
  FILE* readelf = popen(("readelf -n '" + std::string(module.dli_fname) + "'").c_str(), "r");
  ASSERT_NE(readelf, nullptr);
  std::map<std::string, std::string> semaphores;  // "provider:name" -> semaphore address
  std::string provider, name;
  char line[1024];
  // A note spans several lines: provider and name are remembered until the line with the semaphore
  // completes the entry. That order, provider, name, semaphore, is what the loop relies on.
  while (std::fgets(line, sizeof line, readelf)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Gives the rest of the line after the label, or nothing if the label isn't there. The newline
    // is cut off first, since it would otherwise become part of the map's keys.
    auto after = [&](const std::string& label) -> std::optional<std::string> {
      const size_t at = text.find(label);
      if (at == std::string::npos) return std::nullopt;
      return text.substr(at + label.size());
    };
    if (auto value = after("Provider: ")) {
      provider = *value;
    } else if (auto value = after("Name: ")) {
      name = *value;
    } else if (auto value = after("Semaphore: ")) {
      semaphores[provider + ":" + name] = *value;
    }
  }
  // pclose gives the exit status, so a readelf that is not installed or fails is reported here and
  // not as a list of absent probes.
  ASSERT_EQ(pclose(readelf), 0);
  // Each probe listed must be there; further probes in the module would not fail the test.
  const std::set<std::string> probes = {
      "kelvane_main:begin",
      "kelvane_main:end",
      "kelvane_main:mark",
      "kelvane_main:thread_id",
      "kelvane_main:percentage_done",
      "kelvane_main:magnification_change",
      "kelvane_worker:begin",
      "kelvane_worker:end",
      "kelvane_frame:render_frame_mark",
      "kelvane_input:mouse_down",
      "kelvane_input:mouse_up",
      "kelvane_input:mouse_move",
      "kelvane_input:mouse_wheel",
      "kelvane_input:key_down",
  };
  for (const std::string& probe : probes) {
    SCOPED_TRACE(probe);
    ASSERT_EQ(semaphores.count(probe), 1u);
    // The address is printed in hexadecimal. Zero would mean a probe without a semaphore, which a
    // tracer could not switch on.
    EXPECT_NE(std::stoull(semaphores[probe], nullptr, 16), 0u);
  }
}

}  // namespace

/*
 * Turns trace calls into events for two receivers, the platform's probes and an optional sink
 * inside the program. Provider states decide what is on; they are set through EtwEnableCallback,
 * at start-up from an environment variable, and an attached probe counts as enabled too. The
 * EtwWrite functions do not test this: they fire the probe, then build an event for the sink,
 * while scopes, EtwPrintf and the frame mark test first. A scope writes its begin, keeps a start
 * count and gives it to the matching end, with the depth kept per thread.
 */
#include "framework/EventTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/Stopwatch.h"

namespace framework {

constinit EtwProviderState EtwMainProvider{platform::TraceProvider::kMain};
constinit EtwProviderState EtwWorkerProvider{platform::TraceProvider::kWorker};
constinit EtwProviderState EtwFrameProvider{platform::TraceProvider::kFrame};
constinit EtwProviderState EtwInputProvider{platform::TraceProvider::kInput};

namespace {

constinit std::atomic<EtwEventSink> g_sink{nullptr};

// Scope nesting per thread; changes only while the provider is enabled.
constinit thread_local int32_t t_mainDepth = 0;
constinit thread_local int32_t t_workerDepth = 0;

// Frame marks run on the user-interface thread only.
int32_t g_frameCounter = 0;
int64_t g_previousFrameCount = 0;
// Needed because 0 is a possible count: it tells the first frame, which has no duration, from one
// whose predecessor was marked at 0.
bool g_hadFrame = false;

constexpr char kMainThreadName[] = "Main thread";

// The scope clock: nanoseconds of the program's seconds clock, so that tests
// can drive it through SetSecondsClock.
int64_t ScopeCount() {
  return int64_t(GetSeconds() * 1e9);
}

// Divides in double, as nanosecond counts soon exceed the precision of a float; 2500000 gives 2.5.
float Milliseconds(int64_t counts) {
  return float(double(counts) / 1e9) * 1000.0f;
}

const char* TextOrNull(const char* text) {
  return text ? text : "NULL";
}

// Collects one event in a chain of calls that ends in Send. Int and Float fill the next free slot
// without testing a bound, so a new event must fit the arrays of EtwEvent; the mouse button and
// wheel events use four integers.
struct EventBuilder {
  EventBuilder(const EtwProviderState& provider, int id, const char* text = nullptr)
      : event{&provider, id, text, {}, 0, {}, 0} {}
  EventBuilder& Int(int32_t value) {
    event.integers[event.integerCount++] = value;
    return *this;
  }
  EventBuilder& Float(float value) {
    event.floats[event.floatCount++] = value;
    return *this;
  }
  int Send() {
    // Loaded once into a local, so that the pointer tested is the one called even if another
    // thread changes the sink in between. Without a sink the event is dropped.
    if (EtwEventSink sink = g_sink.load(std::memory_order_acquire)) sink(event);
    return 0;
  }
  EtwEvent event;
};

// The name is a slice of a longer string without its own terminator, hence the length. Comparing
// lengths too keeps "ma" and "mainly" from matching "main".
EtwProviderState* ProviderNamed(const char* name, size_t length) {
  static constexpr struct {
    const char* name;
    EtwProviderState* provider;
  } kProviders[] = {{"main", &EtwMainProvider},
                    {"worker", &EtwWorkerProvider},
                    {"frame", &EtwFrameProvider},
                    {"input", &EtwInputProvider}};
  for (const auto& entry : kProviders) {
    if (std::strlen(entry.name) == length && std::strncmp(entry.name, name, length) == 0) {
      return entry.provider;
    }
  }
  return nullptr;
}

// "main,input:0x1": each named provider enabled for the mask (all keywords
// when none is given). Unknown names and malformed masks are passed over.
void ApplyEnvironmentSwitch() {
  const char* entry = std::getenv("KELVANE_TRACE");
  while (entry && *entry) {
    const size_t length = std::strcspn(entry, ", ");
    const size_t nameLength = std::strcspn(entry, ":, ");
    uint64_t mask = ~uint64_t(0);
    bool valid = true;
    if (nameLength < length) {
      char* end = nullptr;
      // Base 0 takes decimal, hexadecimal and octal. The number must reach exactly to the end of
      // the entry: in "input:0x1" it stops at offset 9, which is length, while "input:1x" and
      // "input:" are refused.
      mask = std::strtoull(entry + nameLength + 1, &end, 0);
      valid = end == entry + length && end != entry + nameLength + 1;
    }
    if (EtwProviderState* provider = ProviderNamed(entry, nameLength); provider && valid) {
      EtwEnableCallback(kEtwControlEnable, 0, mask, 0, provider);
    }
    // The loop moves on even when length is 0, because the entry then starts with a separator,
    // which strspn skips.
    entry += length;
    entry += std::strspn(entry, ", ");
  }
}

// Runs EtwInit during static initialisation. The provider states are constinit, so they hold their
// values before this and are not reset after it.
[[maybe_unused]] const bool g_initialised = (EtwInit(), true);

}  // namespace

void EtwInit() {
  ApplyEnvironmentSwitch();
  if (EtwIsEnabled(EtwMainProvider, kEtwNormalFrequency)) {
    EtwWriteThreadName(platform::CurrentThreadId());
  }
}

// A null context or any other control code changes nothing. The fields are filters that publish no
// other data, so relaxed order is enough.
void EtwEnableCallback(uint32_t controlCode, uint8_t level, uint64_t matchAnyKeyword,
                       uint64_t matchAllKeyword, EtwProviderState* context) {
  if (!context) return;
  if (controlCode == kEtwControlDisable) {
    context->enabled.store(false, std::memory_order_relaxed);
    context->level.store(0, std::memory_order_relaxed);
    context->matchAnyKeyword.store(0, std::memory_order_relaxed);
    context->matchAllKeyword.store(0, std::memory_order_relaxed);
  } else if (controlCode == kEtwControlEnable) {
    context->level.store(level, std::memory_order_relaxed);
    context->matchAnyKeyword.store(matchAnyKeyword, std::memory_order_relaxed);
    context->matchAllKeyword.store(matchAllKeyword, std::memory_order_relaxed);
    context->enabled.store(true, std::memory_order_relaxed);
  }
}

bool EtwIsEnabled(const EtwProviderState& provider) {
  return provider.enabled.load(std::memory_order_relaxed) ||
         platform::AttachedTraceKeywords(provider.probes) != 0;
}

// Keyword 0 asks only whether the provider is on. Otherwise the keyword must share a bit with
// matchAnyKeyword and contain all of matchAllKeyword: with 6 and 2, keyword 2 passes and keyword 4
// does not. An attached probe can still enable what these masks refuse.
bool EtwIsEnabled(const EtwProviderState& provider, uint64_t keyword) {
  if (keyword == 0) return EtwIsEnabled(provider);
  if (provider.enabled.load(std::memory_order_relaxed) &&
      (provider.matchAnyKeyword.load(std::memory_order_relaxed) & keyword) != 0 &&
      (provider.matchAllKeyword.load(std::memory_order_relaxed) & ~keyword) == 0) {
    return true;
  }
  return (platform::AttachedTraceKeywords(provider.probes) & keyword) != 0;
}

// Any provider but the worker goes to the main probe; the sink's event still names the provider
// passed in.
int EtwWriteBlockBegin(const EtwProviderState& provider, const char* text, int32_t depth) {
  text = TextOrNull(text);
  if (&provider == &EtwWorkerProvider) {
    platform::FireWorkerBegin(text, depth);
  } else {
    platform::FireMainBegin(text, depth);
  }
  return EventBuilder(provider, kEtwBegin, text).Int(depth).Send();
}

int EtwWriteBlockEnd(const EtwProviderState& provider, const char* text, int32_t depth,
                     float durationMs) {
  text = TextOrNull(text);
  if (&provider == &EtwWorkerProvider) {
    platform::FireWorkerEnd(text, depth, durationMs);
  } else {
    platform::FireMainEnd(text, depth, durationMs);
  }
  return EventBuilder(provider, kEtwEnd, text).Int(depth).Float(durationMs).Send();
}

int EtwWriteMark(const char* text) {
  text = TextOrNull(text);
  platform::FireMainMark(text);
  return EventBuilder(EtwMainProvider, kEtwMark, text).Send();
}

// The name is fixed text, whatever id is given, so the id should be the main thread's.
int EtwWriteThreadName(int32_t threadId) {
  platform::FireMainThreadId(threadId, kMainThreadName);
  return EventBuilder(EtwMainProvider, kEtwThreadId, kMainThreadName).Int(threadId).Send();
}

int EtwWritePercentageDone(float percent) {
  static constexpr char kText[] = "Percentage done";
  platform::FireMainPercentageDone(kText, percent);
  return EventBuilder(EtwMainProvider, kEtwPercentageDone, kText).Float(percent).Send();
}

int EtwWriteMagnificationChange(float newZoom, float oldPercentDone) {
  static constexpr char kText[] = "New magnification/old percent-done are:";
  platform::FireMainMagnificationChange(kText, newZoom, oldPercentDone);
  return EventBuilder(EtwMainProvider, kEtwMagnificationChange, kText)
      .Float(newZoom)
      .Float(oldPercentDone)
      .Send();
}

// Shares its event id and probe with EtwWriteMagnificationChange; the text tells which meaning the
// two floats have.
int EtwWriteZoomLevel(float zoomLevel, float durationMs) {
  static constexpr char kText[] = "Zoom level/duration (ms) are";
  platform::FireMainMagnificationChange(kText, zoomLevel, durationMs);
  return EventBuilder(EtwMainProvider, kEtwMagnificationChange, kText)
      .Float(zoomLevel)
      .Float(durationMs)
      .Send();
}

int EtwWriteRenderFrameMark(float durationMs) {
  platform::FireFrameRenderFrameMark(g_frameCounter, durationMs);
  return EventBuilder(EtwFrameProvider, kEtwRenderFrameMark)
      .Int(g_frameCounter)
      .Float(durationMs)
      .Send();
}

int EtwWriteMouseButton(EtwEventId id, int32_t buttonType, uint32_t flags, int32_t x, int32_t y) {
  if (id == kEtwMouseUp) {
    platform::FireInputMouseUp(buttonType, flags, x, y);
  } else {
    // Any id other than mouse up becomes mouse down, so that the event agrees with the probe.
    id = kEtwMouseDown;
    platform::FireInputMouseDown(buttonType, flags, x, y);
  }
  return EventBuilder(EtwInputProvider, id)
      .Int(buttonType)
      .Int(int32_t(flags))
      .Int(x)
      .Int(y)
      .Send();
}

int EtwWriteMouseMove(uint32_t flags, int32_t x, int32_t y) {
  platform::FireInputMouseMove(flags, x, y);
  return EventBuilder(EtwInputProvider, kEtwMouseMove).Int(int32_t(flags)).Int(x).Int(y).Send();
}

int EtwWriteMouseWheel(uint32_t flags, int32_t wheelDelta, int32_t x, int32_t y) {
  platform::FireInputMouseWheel(flags, wheelDelta, x, y);
  return EventBuilder(EtwInputProvider, kEtwMouseWheel)
      .Int(int32_t(flags))
      .Int(wheelDelta)
      .Int(x)
      .Int(y)
      .Send();
}

int EtwWriteKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) {
  static constexpr char kKeyName[] = "";
  platform::FireInputKeyDown(virtualKey, kKeyName, repeatCount, flags);
  return EventBuilder(EtwInputProvider, kEtwKeyDown, kKeyName)
      .Int(int32_t(virtualKey))
      .Int(int32_t(repeatCount))
      .Int(int32_t(flags))
      .Send();
}

void EtwPrintf(const char* format, ...) {
  // Tested before formatting, so a disabled trace costs little. Longer text is cut at 999
  // characters.
  if (!EtwIsEnabled(EtwMainProvider, kEtwNormalFrequency)) return;
  char text[1000];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  EtwWriteMark(text);
}

namespace {

// Writes the depth before raising it, so an outer scope reports 0 and the one inside it 1. The
// start is returned even when only the keyword is off, so that an end written later still has a
// real duration; 0 stands for not measured.
int64_t BeginScope(const EtwProviderState& provider, uint64_t keyword, int32_t& depth,
                   const char* label) {
  if (!EtwIsEnabled(provider)) return 0;
  const int64_t start = ScopeCount();
  if (EtwIsEnabled(provider, keyword)) {
    EtwWriteBlockBegin(provider, label, depth);
    ++depth;
  }
  return start;
}

// Lowers the depth before writing, which gives the end the same number as its begin. The depth is
// thread-local in both callers, so a scope must end on the thread where it began.
int64_t EndScope(const EtwProviderState& provider, uint64_t keyword, int32_t& depth,
                 const char* label, int64_t start) {
  if (!EtwIsEnabled(provider)) return 0;
  const int64_t now = ScopeCount();
  if (EtwIsEnabled(provider, keyword)) {
    // A scope that began while tracing was off has no Begin to pair with:
    // its End keeps the depth from going negative and reports no duration.
    if (depth > 0) --depth;
    EtwWriteBlockEnd(provider, label, depth, start != 0 ? Milliseconds(now - start) : 0.0f);
  }
  return now;
}

}  // namespace

int64_t EtwScopeEnd(const char* label, int64_t start) {
  return EndScope(EtwMainProvider, kEtwNormalFrequency, t_mainDepth, label, start);
}

// Keyword 0 makes worker scopes depend only on the provider being enabled, as in the
// EtwWorkerScope constructor.
int64_t EtwWorkerScopeEnd(const char* label, int64_t start) {
  return EndScope(EtwWorkerProvider, 0, t_workerDepth, label, start);
}

EtwScope::EtwScope(const char* label)
    : label_(label), start_(BeginScope(EtwMainProvider, kEtwNormalFrequency, t_mainDepth, label)) {}

EtwWorkerScope::EtwWorkerScope(const char* label)
    : endLabel_(label), start_(BeginScope(EtwWorkerProvider, 0, t_workerDepth, label)) {}

void EtwRenderFrameMark() {
  const int64_t now = ScopeCount();
  const float durationMs = g_hadFrame ? Milliseconds(now - g_previousFrameCount) : 0.0f;
  if (EtwIsEnabled(EtwFrameProvider, kEtwNormalFrequency)) EtwWriteRenderFrameMark(durationMs);
  // The counter and the time advance even while tracing is off, so the first mark after switching
  // it on has the true frame number and duration.
  ++g_frameCounter;
  g_previousFrameCount = now;
  g_hadFrame = true;
}

void SetEtwEventSink(EtwEventSink sink) {
  // Release pairs with the acquire in Send: what the caller set up before this is visible to a
  // thread that calls the sink. A null sink ends delivery.
  g_sink.store(sink, std::memory_order_release);
}

}  // namespace framework

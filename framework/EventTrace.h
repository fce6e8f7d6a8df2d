// Event tracing for profiling: timed scopes of the calculation and of the
// view's drawing, free-text marks, a mark per drawn frame and the user's
// mouse and key input, written by four providers as static probes
// (platform/TraceProbes.h) that a tracer records.
//
// A provider is enabled while a tracer is attached to one of its probes (for
// that probe's keyword), or while a controller has enabled it through
// EtwEnableCallback. The environment switch KELVANE_TRACE does the latter at
// start, for tracers that do not raise probe semaphores and for tests:
// "main,worker,frame,input" enables those providers for every keyword, and
// "input:0x1" enables one with the given match-any keyword mask.
//
// While a provider is disabled nothing is written or formatted and no scope
// is timed: the scopes, EtwPrintf and EtwRenderFrameMark test the enabled
// rule themselves; the plain writers do not, so their callers test
// EtwIsEnabled before collecting an event's data:
//
//   if (EtwIsEnabled(EtwInputProvider, kEtwHighFrequency)) EtwWriteMouseMove(flags, x, y);
//
// Where the program traces: EtwScope "Zoom bitmap" around the view's zoom
// animation and "Assigning homework" around giving work to the pool;
// EtwWorkerScope "AcquireHomeWork", ending "AcquireHomeWork - success" or
// "- failure", in a worker taking work; the mark "Sleeping to avoid
// slamming" when a worker finds no free block; EtwPrintf for the view's zoom
// and animation lines; EtwWritePercentageDone for the grid's progress;
// EtwWriteMagnificationChange on a zoom; EtwRenderFrameMark on every paint of
// a view; the input writers first thing in each mouse and key handler.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/PrintfFormat.h"
#include "platform/TraceProbes.h"

namespace framework {

// Keywords. Every event is "NormalFrequency" but the mouse move; the worker
// provider's events have keyword 0 and need only the provider enabled.
inline constexpr uint64_t kEtwNormalFrequency = 0x1;
inline constexpr uint64_t kEtwHighFrequency = 0x2;

// Event ids (unique within a provider).
enum EtwEventId : int {
  kEtwBegin = 100,  // main and worker
  kEtwEnd = 101,    // main and worker
  kEtwMark = 102,
  kEtwThreadId = 103,
  kEtwPercentageDone = 106,
  kEtwMagnificationChange = 107,
  kEtwRenderFrameMark = 200,
  kEtwMouseDown = 400,
  kEtwMouseUp = 401,
  kEtwMouseMove = 402,
  kEtwMouseWheel = 403,
  kEtwKeyDown = 404,
};

// Button types of the mouse button events.
inline constexpr int32_t kEtwLeftButton = 0;
inline constexpr int32_t kEtwRightButton = 2;
inline constexpr int32_t kEtwLeftDoubleClick = 100;   // written as a MouseDown
inline constexpr int32_t kEtwRightDoubleClick = 102;  // written as a MouseDown

// Control codes of EtwEnableCallback.
inline constexpr uint32_t kEtwControlDisable = 0;
inline constexpr uint32_t kEtwControlEnable = 1;

// What a controller set for one provider. Written and read from any thread
// without a lock; a scope that spans a change may write an End without its
// Begin.
struct EtwProviderState {
  constexpr explicit EtwProviderState(platform::TraceProvider probeGroup) : probes(probeGroup) {}

  std::atomic<bool> enabled{false};
  std::atomic<uint8_t> level{0};
  std::atomic<uint64_t> matchAnyKeyword{0};
  std::atomic<uint64_t> matchAllKeyword{0};
  const platform::TraceProvider probes;  // whose attached probes enable it too
};

extern EtwProviderState EtwMainProvider;    // scopes and marks of the user-interface side
extern EtwProviderState EtwWorkerProvider;  // scopes of the calculation workers
extern EtwProviderState EtwFrameProvider;   // one mark per drawn frame
extern EtwProviderState EtwInputProvider;   // mouse and key input of the views

// Reads the environment switch and, when the main provider is enabled, writes
// the calling thread's ThreadID event. Runs at static initialisation on the
// main thread; calling it again applies the switch again.
void EtwInit();

// Code 0 disables the provider and clears its level and masks; code 1 stores
// them and enables it; other codes and a null context change nothing.
void EtwEnableCallback(uint32_t controlCode, uint8_t level, uint64_t matchAnyKeyword,
                       uint64_t matchAllKeyword, EtwProviderState* context);

// The provider is enabled (by a controller or an attached probe).
bool EtwIsEnabled(const EtwProviderState& provider);
// An event of this keyword is wanted: a probe of that keyword is attached, or
// the controller enabled the provider with a match-any mask sharing a bit with
// the keyword and a match-all mask with no bit outside it. Keyword 0 needs
// only the provider enabled.
bool EtwIsEnabled(const EtwProviderState& provider, uint64_t keyword);

// Plain writers: they write whatever they are given (a null text as "NULL")
// and return 0. Callers test EtwIsEnabled first.
int EtwWriteBlockBegin(const EtwProviderState& provider, const char* text, int32_t depth);
int EtwWriteBlockEnd(const EtwProviderState& provider, const char* text, int32_t depth,
                     float durationMs);
int EtwWriteMark(const char* text);
int EtwWriteThreadName(int32_t threadId);  // "Main thread"
int EtwWritePercentageDone(float percent);
int EtwWriteMagnificationChange(float newZoom, float oldPercentDone);
// The player's mark of each displayed frame: the same event as the
// magnification change, with the zoom level and the frame's duration.
int EtwWriteZoomLevel(float zoomLevel, float durationMs);
int EtwWriteRenderFrameMark(float durationMs);  // carries the current frame counter
// id is kEtwMouseDown or kEtwMouseUp; buttonType one of the kEtw...Button/Click.
int EtwWriteMouseButton(EtwEventId id, int32_t buttonType, uint32_t flags, int32_t x, int32_t y);
int EtwWriteMouseMove(uint32_t flags, int32_t x, int32_t y);  // keyword kEtwHighFrequency
int EtwWriteMouseWheel(uint32_t flags, int32_t wheelDelta, int32_t x, int32_t y);
int EtwWriteKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags);

// A main-provider Mark with printf-formatted text (at most 999 characters);
// nothing is formatted unless the mark is wanted.
void EtwPrintf(const char* format, ...) KELVANE_PRINTF(1, 2);

// The end of a timed main-provider scope begun at start (nanoseconds of the
// GetSeconds clock; 0 when the scope began while the provider was disabled,
// and its End then carries no duration). Returns 0 when the provider is
// disabled, else the count taken now.
int64_t EtwScopeEnd(const char* label, int64_t start);
// The same for the worker provider.
int64_t EtwWorkerScopeEnd(const char* label, int64_t start);

// A timed block of the main provider: Begin on construction and End on
// destruction, with the thread's nesting depth, the same on both.
class EtwScope {
 public:
  explicit EtwScope(const char* label);
  ~EtwScope() { EtwScopeEnd(label_, start_); }
  EtwScope(const EtwScope&) = delete;
  EtwScope& operator=(const EtwScope&) = delete;

 private:
  const char* label_;
  int64_t start_;
};

// A timed block of the worker provider, whose End may carry another label
// ("AcquireHomeWork", then "AcquireHomeWork - success").
class EtwWorkerScope {
 public:
  explicit EtwWorkerScope(const char* label);
  ~EtwWorkerScope() { EtwWorkerScopeEnd(endLabel_, start_); }
  EtwWorkerScope(const EtwWorkerScope&) = delete;
  EtwWorkerScope& operator=(const EtwWorkerScope&) = delete;

  void SetEndLabel(const char* label) { endLabel_ = label; }

 private:
  const char* endLabel_;
  int64_t start_;
};

// Marks a drawn frame: writes the frame counter and the milliseconds since
// the previous mark (0 for the first) when the frame provider is enabled, and
// counts the frame in every case. User-interface thread only.
void EtwRenderFrameMark();

// What the writers write, as a test records it.
struct EtwEvent {
  const EtwProviderState* provider;
  int id;
  const char* text;     // the event's text field; null when it has none
  int32_t integers[4];  // the integer fields in order
  int integerCount;
  float floats[2];  // the float fields in order
  int floatCount;
};
using EtwEventSink = void (*)(const EtwEvent& event);

// A non-null sink receives every event written, besides the probe (tests).
void SetEtwEventSink(EtwEventSink sink);

}  // namespace framework

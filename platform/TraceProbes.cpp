/*
 * Defines the trace probes and the semaphores that show whether a tracer listens. A caller can ask
 * AttachedTraceKeywords whether a provider has listeners, then call the matching Fire function,
 * which converts its arguments and hits the probe without testing the semaphore itself. The
 * semaphores are the only shared state, and the code here only reads them.
 */
#include "platform/TraceProbes.h"

#include <unistd.h>
#include <bit>

// Must come before the include: sdt.h looks at it when it defines the probe macros, and without it
// the probe notes would carry no semaphore.
#define _SDT_HAS_SEMAPHORES 1
#include <sys/sdt.h>

// The semaphores must carry exactly these names (provider_probe_semaphore):
// the probe notes refer to them by symbol. A tracer adds 1 while attached.
#define KELVANE_TRACE_SEMAPHORE(provider, probe)                                             \
  extern "C" {                                                                               \
  unsigned short provider##_##probe##_semaphore __attribute__((unused, section(".probes"))); \
  }

// Each probe fired below needs its line here, since its note refers to the semaphore symbol and
// the link would fail without it. The lines stay outside the namespace, next to the macro's C
// linkage, so the symbols keep their plain names.
KELVANE_TRACE_SEMAPHORE(kelvane_main, begin)
KELVANE_TRACE_SEMAPHORE(kelvane_main, end)
KELVANE_TRACE_SEMAPHORE(kelvane_main, mark)
KELVANE_TRACE_SEMAPHORE(kelvane_main, thread_id)
KELVANE_TRACE_SEMAPHORE(kelvane_main, percentage_done)
KELVANE_TRACE_SEMAPHORE(kelvane_main, magnification_change)
KELVANE_TRACE_SEMAPHORE(kelvane_worker, begin)
KELVANE_TRACE_SEMAPHORE(kelvane_worker, end)
KELVANE_TRACE_SEMAPHORE(kelvane_frame, render_frame_mark)
KELVANE_TRACE_SEMAPHORE(kelvane_input, mouse_down)
KELVANE_TRACE_SEMAPHORE(kelvane_input, mouse_up)
KELVANE_TRACE_SEMAPHORE(kelvane_input, mouse_move)
KELVANE_TRACE_SEMAPHORE(kelvane_input, mouse_wheel)
KELVANE_TRACE_SEMAPHORE(kelvane_input, key_down)

namespace platform {
namespace {

constexpr uint64_t kNormalFrequency = 0x1;
constexpr uint64_t kHighFrequency = 0x2;

// The tracer writes the semaphore from outside the program at any time: read
// it afresh on every test.
uint64_t IfAttached(const unsigned short& semaphore, uint64_t keyword) {
  // Relaxed order is enough because the count guards no other data. Any count above 0 gives the
  // same keyword, so two tracers look like one.
  return __atomic_load_n(&semaphore, __ATOMIC_RELAXED) != 0 ? keyword : 0;
}

// Widens by the argument's own type: an int32_t of -1 stays -1, while a uint32_t of 0x80000000
// becomes 2147483648 and not a negative number.
int64_t Number(int64_t value) {
  return value;
}

// Going through uint32_t keeps the upper half zero even when the sign bit is set: -1.0f gives
// 0xBF800000, which is 3212836864.
int64_t FloatBits(float value) {
  return int64_t(std::bit_cast<uint32_t>(value));
}

}  // namespace

uint64_t AttachedTraceKeywords(TraceProvider provider) {
  switch (provider) {
    case TraceProvider::kMain:
      return IfAttached(kelvane_main_begin_semaphore, kNormalFrequency) |
             IfAttached(kelvane_main_end_semaphore, kNormalFrequency) |
             IfAttached(kelvane_main_mark_semaphore, kNormalFrequency) |
             IfAttached(kelvane_main_thread_id_semaphore, kNormalFrequency) |
             IfAttached(kelvane_main_percentage_done_semaphore, kNormalFrequency) |
             IfAttached(kelvane_main_magnification_change_semaphore, kNormalFrequency);
    case TraceProvider::kWorker:
      return IfAttached(kelvane_worker_begin_semaphore, kNormalFrequency) |
             IfAttached(kelvane_worker_end_semaphore, kNormalFrequency);
    case TraceProvider::kFrame:
      return IfAttached(kelvane_frame_render_frame_mark_semaphore, kNormalFrequency);
    case TraceProvider::kInput:
      // The bits combine: mouse_move alone gives 0x2, key_down alone 0x1 and both together 0x3, so
      // the caller can tell whether the frequent event is wanted.
      return IfAttached(kelvane_input_mouse_down_semaphore, kNormalFrequency) |
             IfAttached(kelvane_input_mouse_up_semaphore, kNormalFrequency) |
             IfAttached(kelvane_input_mouse_move_semaphore, kHighFrequency) |
             IfAttached(kelvane_input_mouse_wheel_semaphore, kNormalFrequency) |
             IfAttached(kelvane_input_key_down_semaphore, kNormalFrequency);
  }
  // Reached only by a value outside the enumerators. Without a default case, the compiler can warn
  // when a new provider is not handled above.
  return 0;
}

// The text is passed as a bare pointer, so it must stay valid for the whole call, during which a
// tracer may read it.
void FireMainBegin(const char* description, int32_t depth) {
  STAP_PROBE2(kelvane_main, begin, description, Number(depth));
}

void FireMainEnd(const char* description, int32_t depth, float durationMs) {
  // Tracers pick arguments by position, here text, depth and duration bits; changing the order or
  // the encoding breaks the scripts that read them.
  STAP_PROBE3(kelvane_main, end, description, Number(depth), FloatBits(durationMs));
}

void FireMainMark(const char* description) {
  STAP_PROBE1(kelvane_main, mark, description);
}

void FireMainThreadId(int32_t threadId, const char* threadName) {
  STAP_PROBE2(kelvane_main, thread_id, Number(threadId), threadName);
}

void FireMainPercentageDone(const char* description, float data1) {
  STAP_PROBE2(kelvane_main, percentage_done, description, FloatBits(data1));
}

void FireMainMagnificationChange(const char* description, float data1, float data2) {
  STAP_PROBE3(kelvane_main, magnification_change, description, FloatBits(data1), FloatBits(data2));
}

void FireWorkerBegin(const char* description, int32_t depth) {
  STAP_PROBE2(kelvane_worker, begin, description, Number(depth));
}

void FireWorkerEnd(const char* description, int32_t depth, float durationMs) {
  STAP_PROBE3(kelvane_worker, end, description, Number(depth), FloatBits(durationMs));
}

void FireFrameRenderFrameMark(int32_t frameNumber, float durationMs) {
  STAP_PROBE2(kelvane_frame, render_frame_mark, Number(frameNumber), FloatBits(durationMs));
}

void FireInputMouseDown(int32_t buttonType, uint32_t flags, int32_t x, int32_t y) {
  STAP_PROBE4(kelvane_input, mouse_down, Number(buttonType), Number(flags), Number(x), Number(y));
}

void FireInputMouseUp(int32_t buttonType, uint32_t flags, int32_t x, int32_t y) {
  STAP_PROBE4(kelvane_input, mouse_up, Number(buttonType), Number(flags), Number(x), Number(y));
}

// There is no button argument, so flags come first and x and y are second and third, one place
// earlier than in mouse_down and mouse_up.
void FireInputMouseMove(uint32_t flags, int32_t x, int32_t y) {
  STAP_PROBE3(kelvane_input, mouse_move, Number(flags), Number(x), Number(y));
}

// delta keeps its sign when widened: -120 arrives as the 64-bit integer -120, and a tracer must
// read it as signed.
void FireInputMouseWheel(uint32_t flags, int32_t delta, int32_t x, int32_t y) {
  STAP_PROBE4(kelvane_input, mouse_wheel, Number(flags), Number(delta), Number(x), Number(y));
}

void FireInputKeyDown(uint32_t virtualKey, const char* keyName, uint32_t repeatCount,
                      uint32_t flags) {
  STAP_PROBE4(kelvane_input, key_down, Number(virtualKey), keyName, Number(repeatCount),
              Number(flags));
}

int32_t CurrentThreadId() {
  // This is the id of the thread, not of the process; the two are equal only in the main thread.
  return int32_t(::gettid());
}

}  // namespace platform

// Static trace probes: one probe per trace event, grouped under the provider
// names kelvane_main, kelvane_worker, kelvane_frame and kelvane_input. A probe
// is a no-op instruction until a tracer attaches to it; each has a semaphore
// that the tracer raises while attached, so that callers can skip building
// the arguments of an event nobody listens to. Texts are passed as pointers
// to NUL-terminated bytes, numbers as 64-bit integers and each float field as
// its IEEE-754 bit pattern (the float's 32 bits, zero-extended).
#pragma once

#include <cstdint>

namespace platform {

enum class TraceProvider { kMain, kWorker, kFrame, kInput };

// The keywords of the provider's probes that a tracer is attached to:
// "NormalFrequency" 0x1 for every probe but the mouse move, which is
// "HighFrequency" 0x2. The worker provider ignores keywords; its attached
// probes report 0x1.
uint64_t AttachedTraceKeywords(TraceProvider provider);

void FireMainBegin(const char* description, int32_t depth);
void FireMainEnd(const char* description, int32_t depth, float durationMs);
void FireMainMark(const char* description);
void FireMainThreadId(int32_t threadId, const char* threadName);
void FireMainPercentageDone(const char* description, float data1);
void FireMainMagnificationChange(const char* description, float data1, float data2);
void FireWorkerBegin(const char* description, int32_t depth);
void FireWorkerEnd(const char* description, int32_t depth, float durationMs);
void FireFrameRenderFrameMark(int32_t frameNumber, float durationMs);
void FireInputMouseDown(int32_t buttonType, uint32_t flags, int32_t x, int32_t y);
void FireInputMouseUp(int32_t buttonType, uint32_t flags, int32_t x, int32_t y);
void FireInputMouseMove(uint32_t flags, int32_t x, int32_t y);
void FireInputMouseWheel(uint32_t flags, int32_t delta, int32_t x, int32_t y);
void FireInputKeyDown(uint32_t virtualKey, const char* keyName, uint32_t repeatCount,
                      uint32_t flags);

// The kernel's id of the calling thread.
int32_t CurrentThreadId();

}  // namespace platform

/*
 * Runs a function on a POSIX thread of chosen stack size, and reads or sets scheduling values.
 * Start keeps the body in the object and passes the object's address to Run, so the object must
 * outlive the thread; the destructor ensures this by calling Join.
 */
#include "platform/Thread.h"

#include <limits.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

namespace platform {

namespace {

// The unnamed namespace keeps this from clashing at link time with the platform::CurrentThreadId
// in TraceProbes.cpp.
pid_t CurrentThreadId() {
  return pid_t(syscall(SYS_gettid));
}

}  // namespace

Thread::~Thread() {
  Join();
}

bool Thread::Start(std::function<void()> body, size_t stackBytes, const char* name) {
  if (started_) return false;
  body_ = std::move(body);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const bool sized =
      pthread_attr_setstacksize(&attributes, std::max<size_t>(stackBytes, PTHREAD_STACK_MIN)) == 0;
  started_ = sized && pthread_create(&thread_, &attributes, &Thread::Run, this) == 0;
  pthread_attr_destroy(&attributes);
  if (!started_) {
    body_ = nullptr;
    return false;
  }
  if (name != nullptr) {
    // Linux refuses a name above 15 bytes plus the NUL instead of cutting it.
    const std::string shortName = std::string(name).substr(0, 15);
    pthread_setname_np(thread_, shortName.c_str());
  }
  return true;
}

void Thread::Join() {
  if (!started_) return;
  pthread_join(thread_, nullptr);
  started_ = false;
  body_ = nullptr;
}

void* Thread::Run(void* self) {
  static_cast<Thread*>(self)->body_();
  return nullptr;
}

bool LowerCurrentThreadPriority() {
  return setpriority(PRIO_PROCESS, id_t(CurrentThreadId()), kLowestThreadNice) == 0;
}

int CurrentThreadNice() {
  // -1 is both a valid nice value and the failure result; a cleared errno lets the caller tell
  // them apart.
  errno = 0;
  return getpriority(PRIO_PROCESS, id_t(CurrentThreadId()));
}

int UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return std::max(1, int(std::thread::hardware_concurrency()));
}

}  // namespace platform

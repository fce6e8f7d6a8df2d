// A thread with a chosen stack size and name, joined by its owner, and the
// priority changes a calculation worker makes. std::thread cannot set the
// stack size, which the workers' deep word arrays need.
//
// Priorities: an unprivileged Linux thread may lower its own priority but not
// raise it again (RLIMIT_NICE is 0 for ordinary accounts). A worker therefore
// lowers itself once, by setting its own nice value to 10 (on Linux the nice
// value of setpriority(PRIO_PROCESS, tid) is per thread), and the later raises
// (while retiring work, before being joined) are not made: a join needs no
// priority, and SCHED_IDLE would starve workers on a busy desktop.
#pragma once

#include <pthread.h>

#include <functional>

namespace platform {

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Joins a thread still running.
  ~Thread();

  // Starts body on a new thread with a stack of stackBytes (at least the
  // system minimum) and the name (cut to 15 bytes); false when the thread
  // cannot be created, and nothing runs.
  bool Start(std::function<void()> body, size_t stackBytes, const char* name);
  // Waits for the thread to end; nothing when none was started.
  void Join();
  bool Started() const { return started_; }

 private:
  static void* Run(void* self);

  pthread_t thread_{};
  bool started_ = false;
  std::function<void()> body_;
};

// The nice value the workers run at.
inline constexpr int kLowestThreadNice = 10;
// Lowers the calling thread alone to kLowestThreadNice; false when refused.
bool LowerCurrentThreadPriority();
// The calling thread's nice value.
int CurrentThreadNice();

// The logical processors this process may run on (its affinity mask), at
// least 1.
int UsableProcessorCount();

}  // namespace platform

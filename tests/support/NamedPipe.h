// A named pipe for tests of code that must never open one: while the object
// lives, a reader that opens the pipe is let go at once (the writing end is
// opened and closed, so the reader sees the end of the data instead of
// waiting for ever) and noted, so that a fault shows as a failed check rather
// than a hung test.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class NamedPipe {
 public:
  explicit NamedPipe(std::string path) : path_(std::move(path)) {
    made_ = mkfifo(path_.c_str(), 0600) == 0;
    if (made_) watch_ = std::thread([this] { Watch(); });
  }
  ~NamedPipe() {
    stop_ = true;
    if (watch_.joinable()) watch_.join();
  }
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  bool Made() const { return made_; }
  // True once somebody opened the pipe for reading.
  bool WasOpened() const { return opened_; }

 private:
  void Watch() {
    while (!stop_) {
      // Opening the writing end without blocking succeeds only while a reader
      // has the pipe open.
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        opened_ = true;
        close(fd);
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::string path_;
  bool made_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> opened_{false};
  std::thread watch_;
};

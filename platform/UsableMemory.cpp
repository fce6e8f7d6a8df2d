#include "platform/UsableMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace platform {

namespace {

uint64_t PageBytes() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? uint64_t(size) : 4096;
}

// The first number of a small file, or 0 (also for "max").
uint64_t ReadNumber(const std::string& path) {
  std::ifstream file(path);
  uint64_t value = 0;
  return file >> value ? value : 0;
}

// The address space the process has mapped now.
uint64_t MappedBytes() {
  return ReadNumber("/proc/self/statm") * PageBytes();
}

// The room under the memory limits of a control group at `path` below
// `root` and of each group above it; 0 when none has a limit.
uint64_t GroupRoom(const std::string& root, std::string path, const char* limitFile,
                   const char* usageFile) {
  uint64_t room = 0;
  for (;;) {
    const std::string folder = root + (path == "/" ? std::string() : path);
    if (const uint64_t limit = ReadNumber(folder + "/" + limitFile)) {
      const uint64_t used = ReadNumber(folder + "/" + usageFile);
      const uint64_t left = limit > used ? limit - used : 1;
      room = room == 0 ? left : std::min(room, left);
    }
    if (path == "/") break;
    const size_t slash = path.find_last_of('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return room;
}

// The room under the memory limits of the process's control group, by the
// unified hierarchy or the older memory controller; 0 when none has a limit.
uint64_t ControlGroupRoom() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  uint64_t room = 0;
  auto take = [&room](uint64_t left) {
    if (left) room = room == 0 ? left : std::min(room, left);
  };
  while (std::getline(groups, line)) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos || line.size() <= second + 1 || line[second + 1] != '/')
      continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.rfind("0::", 0) == 0) {
      take(GroupRoom("/sys/fs/cgroup", path, "memory.max", "memory.current"));
    } else if (controllers == "memory") {
      take(GroupRoom("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                     "memory.usage_in_bytes"));
    }
  }
  return room;
}

}  // namespace

uint64_t UsableMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  if (pages <= 0) return 0;
  uint64_t usable = uint64_t(pages) * PageBytes();
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const uint64_t mapped = MappedBytes();
    usable = std::min<uint64_t>(usable, limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 1);
  }
  if (const uint64_t room = ControlGroupRoom()) usable = std::min(usable, room);
  return usable;
}

}  // namespace platform

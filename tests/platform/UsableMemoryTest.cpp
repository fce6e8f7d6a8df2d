#include "platform/UsableMemory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace platform {
namespace {

uint64_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Without a limit, the machine's memory; under an address-space limit, the
// room left under it, which a real child process is held to.
TEST(UsableMemory, IsThePhysicalMemoryOrTheRoomUnderTheProcessLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory leaves no room under an address-space limit";
#endif
  const uint64_t physical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
  EXPECT_GT(UsableMemoryBytes(), 0u);
  EXPECT_LE(UsableMemoryBytes(), physical);

  constexpr uint64_t kRoom = uint64_t(256) << 20;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uint64_t mapped = MappedBytes();
    const rlimit limit{mapped + kRoom, mapped + kRoom};
    if (mapped == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    const uint64_t usable = UsableMemoryBytes();
    // What the question itself maps is not room any more.
    _exit(usable <= kRoom && usable > kRoom - (uint64_t(16) << 20) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform

// A listening instance in a process of its own, for tests that starve it of
// descriptors: listens on argv[1], then allows itself only argv[2] more
// descriptors than it has open, drops connections idle for argv[3] ms, and
// prints "listening" and then each path handed to it, one a line.
#include <sys/resource.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/shell/SingleInstance.h"

using namespace app::shell;

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 4) return 2;
  app::shell::SingleInstanceServer server([](const std::string& path) {
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
  });
  server.SetIdleTimeout(std::atoi(argv[3]));
  if (!server.Listen(QString::fromLocal8Bit(argv[1]))) return 1;
  // A new descriptor takes the lowest free number and must stay below the
  // limit, so the limit lies where exactly that many numbers are free below
  // it (descriptors inherited above it stay usable, but are never handed out).
  std::set<int> used;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    used.insert(std::atoi(entry.path().filename().c_str()));
  int limitNumber = 0;
  for (int free = 0; free < std::atoi(argv[2]); ++limitNumber)
    if (!used.count(limitNumber)) ++free;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = rlim_t(limitNumber);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
  std::printf("listening\n");
  std::fflush(stdout);
  return application.exec();
}

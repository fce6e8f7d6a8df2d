// Why a file cannot be read, as the open path asks before it reads.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <string>

#include "TempFolder.h"
#include "WithoutPrivileges.h"

namespace {

TEST(RegularFileReadError, NamesWhatStandsInTheWay) {
  TempFolder folder("readable");
  WriteFileText(folder / "file.kv", "x");
  ASSERT_EQ(mkdir((folder / "folder.kv").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((folder / "pipe.kv").c_str(), 0600), 0);
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"file.kv", 0},
      {"missing.kv", ENOENT},
      {"file.kv/inside.kv", ENOTDIR},
      {"folder.kv", EISDIR},
      // Never opened: a pipe without a writer would wait for one.
      {"pipe.kv", EINVAL},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::RegularFileReadError(folder / c.name), c.error) << c.name;
}

TEST(RegularFileReadError, AFileWeMayNotReadIsAPermissionMatter) {
  TempFolder folder("unreadable");
  const std::string path = folder / "locked.kv";
  WriteFileText(path, "x");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  const int error = RunWithoutPrivileges([&] { return platform::RegularFileReadError(path); });
  if (error == kCannotDropRoot) GTEST_SKIP() << "root could not be given up";
  EXPECT_EQ(error, EACCES);
}

}  // namespace

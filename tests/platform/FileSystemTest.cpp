// Why a file cannot be read, as the open path asks before it reads; making a
// new file; putting a finished file in place.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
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
  const auto reachable = FolderOthersCanReach("unreadable");
  if (!reachable) GTEST_SKIP() << "no folder the unprivileged user can reach";
  const TempFolder& folder = *reachable;
  const std::string path = folder / "locked.kv";
  WriteFileText(path, "x");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  const int error = RunWithoutPrivileges([&] { return platform::RegularFileReadError(path); });
  if (error == kCannotDropRoot) GTEST_SKIP() << "root could not be given up";
  EXPECT_EQ(error, EACCES);
}

// A new file is made only where nothing is: a file, a link, or a link that
// points nowhere yet (where a following open would create its target) stays.
TEST(CreateNewFile, MakesOnlyANewFileNeverFollowingALink) {
  TempFolder folder;
  FILE* file = platform::CreateNewFile(folder / "new");
  ASSERT_NE(file, nullptr);
  EXPECT_GE(std::fputs("made", file), 0);
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(ReadFileText(folder / "new"), "made");
  ASSERT_EQ(symlink((folder / "new").c_str(), (folder / "link").c_str()), 0);
  ASSERT_EQ(symlink((folder / "nowhere").c_str(), (folder / "dangling").c_str()), 0);
  for (const char* name : {"new", "link", "dangling"}) {
    errno = 0;
    EXPECT_EQ(platform::CreateNewFile(folder / name), nullptr) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(ReadFileText(folder / "new"), "made");
  EXPECT_EQ(platform::RegularFileReadError(folder / "nowhere"), ENOENT);
}

TEST(MoveFileInPlace, ReplacesOnlyWhereAllowed) {
  TempFolder folder("move");
  WriteFileText(folder / "new", "new");
  WriteFileText(folder / "old", "old");
  errno = 0;
  EXPECT_FALSE(platform::MoveFileInPlace(folder / "new", folder / "old", true));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFileText(folder / "old"), "old");
  EXPECT_EQ(ReadFileText(folder / "new"), "new");
  EXPECT_TRUE(platform::MoveFileInPlace(folder / "new", folder / "free", true));
  EXPECT_EQ(ReadFileText(folder / "free"), "new");
  EXPECT_TRUE(platform::MoveFileInPlace(folder / "free", folder / "old", false));
  EXPECT_EQ(ReadFileText(folder / "old"), "new");
  EXPECT_EQ(platform::RegularFileReadError(folder / "free"), ENOENT);
  EXPECT_FALSE(platform::MoveFileInPlace(folder / "missing", folder / "old", false));
}

}  // namespace

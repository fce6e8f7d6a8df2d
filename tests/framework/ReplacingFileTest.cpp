// New versions of files: what a save killed on its way leaves in the folder,
// and which temporary files a later save of the same file clears.
#include "framework/ReplacingFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "platform/FileReplacement.h"

namespace framework {
namespace {

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A picture that the writer reads row by row until it asks for the row
// stallAt: then it says so on the pipe and waits for ever, as a save does that
// a kill catches halfway.
class StallingPicture : public Bitmap {
 public:
  StallingPicture(int stallAt, int pipe) : stallAt_(stallAt), pipe_(pipe) {}
  uint8_t* GetRow(int y) override {
    if (y == stallAt_) {
      const char mark = 1;
      if (write(pipe_, &mark, 1) != 1) _exit(3);
      for (;;) pause();
    }
    return Bitmap::GetRow(y);
  }

 private:
  int stallAt_, pipe_;
};

// Saves a 2000 x 2000 picture with a block to path in a child process and
// kills it (SIGKILL) when the writer reaches row stallAt. False when the child
// did not get there.
bool KillSaveAtRow(const std::string& path, int stallAt) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(ends[0]);
    StallingPicture picture(stallAt, ends[1]);
    if (!picture.Create(2000, 2000, 1)) _exit(2);
    const std::vector<uint8_t> block(100000, 7);
    SaveBmpFile(path.c_str(), &picture, block.data(), block.size(), false);
    _exit(0);
  }
  close(ends[1]);
  char mark = 0;
  const bool stalled = read(ends[0], &mark, 1) == 1;
  close(ends[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return stalled && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class KilledSave : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { platform::AllowUnnamedTemporaryFiles(GetParam()); }
  void TearDown() override { platform::AllowUnnamedTemporaryFiles(true); }
};

// Rows go bottom-up: the first one written right after the block, one in the
// middle, the last. Names as short and as long as the folder allows.
TEST_P(KilledSave, LeavesTheOldFileWholeAndNoTemporaryAfterTheNextSave) {
  const bool unnamed = GetParam();
  TempFolder folder("killed");
  const long nameMax = pathconf(folder.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 4);
  Bitmap old, next;
  ASSERT_TRUE(old.Create(30, 20, 1));
  ASSERT_TRUE(next.Create(31, 21, 3));
  for (const std::string& name : {std::string("deep.kv"), std::string(size_t(nameMax), 'n')}) {
    for (const int row : {1999, 1000, 0}) {
      SCOPED_TRACE(name.size());
      SCOPED_TRACE(row);
      const std::string path = folder / name;
      ASSERT_TRUE(SaveBmpFile(path.c_str(), &old, nullptr, 0, false));
      const std::vector<uint8_t> before = ReadFileBytes(path);

      ASSERT_TRUE(KillSaveAtRow(path, row));
      EXPECT_EQ(ReadFileBytes(path), before);
      const std::vector<std::string> left = FolderNames(folder.Path());
      if (unnamed) {
        // The temporary file never had a name.
        EXPECT_EQ(left, std::vector<std::string>{name});
      } else {
        EXPECT_EQ(left.size(), 2u);
      }

      // The next save of the file clears what the killed one left.
      ASSERT_TRUE(SaveBmpFile(path.c_str(), &next, nullptr, 0, false));
      EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{name});
      EXPECT_EQ(ReadFileBytes(path).size(), 54u + 21 * 96);
      std::filesystem::remove(path);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, KilledSave, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// A save that must not replace: it goes in where nothing is, and where a
// file appeared it fails with EEXIST, leaving that and no temporary file.
TEST_P(KilledSave, KeepingWhatIsThereSavesOnlyWhereNothingIs) {
  TempFolder folder("keep");
  Bitmap picture;
  ASSERT_TRUE(picture.Create(12, 10, 1));
  const std::string fresh = folder / "fresh.kv";
  int error = -1;
  ASSERT_TRUE(SaveBmpFile(fresh.c_str(), &picture, nullptr, 0, false, &error, true));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ReadFileBytes(fresh).size(), 54u + 1024 + 10 * 12);

  const std::string taken = folder / "taken.kv";
  WriteFileBytes(taken, {1, 2, 3});
  EXPECT_FALSE(SaveBmpFile(taken.c_str(), &picture, nullptr, 0, false, &error, true));
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(ReadFileBytes(taken), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"fresh.kv", "taken.kv"}));
}

// Without following links a link at the path is refused, and one that
// appears while the file is written is replaced itself: the file it points
// to never gets the bytes.
TEST_P(KilledSave, NotFollowingLinksNeverWritesThroughOne) {
  TempFolder folder("link");
  const std::string mine = folder / "mine.txt";
  WriteFileBytes(mine, {1, 2, 3});
  const std::string path = folder / "settings.txt";
  ASSERT_EQ(symlink(mine.c_str(), path.c_str()), 0);
  ReplacingFile refused(path.c_str(), false);
  EXPECT_TRUE(refused.error);
  EXPECT_EQ(refused.systemError, ELOOP);

  ASSERT_EQ(unlink(path.c_str()), 0);
  ReplacingFile file(path.c_str(), false);
  ASSERT_FALSE(file.error);
  ASSERT_EQ(symlink(mine.c_str(), path.c_str()), 0);
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Close());
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(ReadFileBytes(mine), (std::vector<uint8_t>{1, 2, 3}));
}

// A temporary file is cleared only when it is this file's, by the name our
// saves give, and no save holds it: a save under way keeps its own.
TEST(ReplacingFile, ClearsOnlyTheUnheldTemporariesOfTheSameFile) {
  platform::AllowUnnamedTemporaryFiles(false);
  TempFolder folder("stale");
  const std::string path = folder / "doc.kv";
  WriteFileText(path, "old");
  ReplacingFile underWay(path.c_str());
  ASSERT_FALSE(underWay.error);
  const std::vector<std::string> withItsTemporary = FolderNames(folder.Path());
  ASSERT_EQ(withItsTemporary.size(), 2u);

  const struct {
    const char* name;
    bool cleared;
  } planted[] = {
      {"doc.kv.kelvane-tmp-1-2", true},   {"doc.kv.kelvane-tmp-77-0", true},
      {"doc.kv.kelvane-tmp-12", false},   {"doc.kv.kelvane-tmp-1-2x", false},
      {"doc.kv.kelvane-tmp--2", false},   {"other.kv.kelvane-tmp-1-2", false},
      {"xdoc.kv.kelvane-tmp-1-2", false}, {"doc.kv.tmp-1-2", false},
  };
  for (const auto& p : planted) WriteFileText(folder / p.name, "left");
  ASSERT_EQ(mkdir((folder / "doc.kv.kelvane-tmp-3-4").c_str(), 0700), 0);

  ReplacingFile second(path.c_str());
  ASSERT_TRUE(second.Write("second", 6));
  ASSERT_TRUE(second.Close());
  for (const auto& p : planted)
    EXPECT_EQ(std::filesystem::exists(folder / p.name), !p.cleared) << p.name;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "doc.kv.kelvane-tmp-3-4"));
  for (const std::string& name : withItsTemporary)
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;

  ASSERT_TRUE(underWay.Write("first", 5));
  ASSERT_TRUE(underWay.Close());
  EXPECT_EQ(ReadFileText(path), "first");
  EXPECT_FALSE(std::filesystem::exists(folder / withItsTemporary[1]));
  platform::AllowUnnamedTemporaryFiles(true);
}

}  // namespace
}  // namespace framework

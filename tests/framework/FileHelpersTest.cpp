/*
 * Checks the helpers that cut, match and list paths, compare file times and put file errors into
 * words. Pure text functions run through tables of cases, the others work on real files in a
 * temporary folder. Two tests touch state of the whole process: one changes the working folder and
 * must change it back, the other tries its saves through RunWithoutPrivileges, because root would
 * not be refused.
 */
#include "framework/FileHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "TempFolder.h"
#include "WithoutPrivileges.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"

namespace framework {

namespace {

// Keeps the list's order, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> Texts(const VarlowList& list) {
  std::vector<std::string> texts;
  for (VarlowNode* node = list.First(); node; node = node->Next()) texts.push_back(*node->text);
  return texts;
}

// The file name goes first, then a trailing "release" or "debug" folder, then a trailing platform
// folder, each at most once and in any case. "/prog/x64/release/app" thus shrinks to "/prog/x64/",
// then "/prog/". In "/prog/release/x64/app" the x64 goes, but the turn of "release" is already
// over. A path without a folder becomes "/".
TEST(TrimBuildFolders, CutsTheFileNameAndBuildFolders) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/prog/x64/release/app", "/prog/"},  // release goes before x64
      {"/prog/Win32/DEBUG/app", "/prog/"},
      {"/prog/app", "/prog/"},
      {"/prog/release/x64/app", "/prog/release/"},  // only in that order
      {"/prog/debugger/app", "/prog/debugger/"},
      {"/app", "/"},
      {"app", "/"},
      {"", "/"},
  };
  for (const auto& c : cases) {
    // The function edits the text in place, so the constant from the table needs a writable copy.
    char buffer[100];
    std::strcpy(buffer, c.path);
    TrimBuildFolders(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.folder) << c.path;
  }
  // The size limits the trimmed result with its NUL, not the input, which takes 6 bytes here.
  char small[6] = "/a/bc";
  TrimBuildFolders(small, 4);  // "/a/" fits in 4 bytes
  EXPECT_STREQ(small, "/a/");
}

TEST(TrimBuildFolders, ProgramFolderComesFromTheExecutable) {
  // readlink adds no NUL. Reading one byte less than the zeroed buffer holds makes sure that one
  // follows.
  char link[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", link, sizeof link - 1), 0);
  std::string expected(link);
  expected.resize(expected.rfind('/') + 1);
  EXPECT_EQ(GetProgramFolder(), expected);
}

// The pattern must cover the whole name, so "*.so" refuses "a.so.1". A star has to be able to take
// more on a second try: in "aXbYbZc" the text up to the final c is matched whichever b is used.
// "*.*" also takes names without a dot, such as "README".
TEST(MatchWildcard, FoldsCaseAndHandlesStarsAndQuestionMarks) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.so", "a.so", true},
      {"*.SO", "b.so", true},
      {"*.so", "a.so.1", false},
      {"*.so", ".hidden.so", true},
      {"*", ".profile", true},
      {"*.*", "README", true},
      {"*.*", ".", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*_sse2.so", "x_SSE2.so", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc d", false},
      {"", "", true},
      {"", "a", false},
      {"**", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(ListDirectory, SortsMatchesIntoFilesAndFolders) {
  TempFolder tree;
  for (const char* name : {"B.dll", "a.dll", "c.txt", ".x.dll"}) WriteFileBytes(tree / name, {1});
  mkdir((tree / "Sub.dll").c_str(), 0700);
  mkdir((tree / "other").c_str(), 0700);
  ASSERT_EQ(symlink("other", (tree / "link.dll").c_str()), 0);    // a link to a folder
  ASSERT_EQ(symlink("missing", (tree / "dead.dll").c_str()), 0);  // a broken link

  VarlowList files, folders;
  // Sorting ignores case: by byte value "B.dll" would come before "a.dll". Links are followed, so
  // the link to a folder counts as a folder, while the broken one is listed as a file. Each entry
  // carries the folder from the pattern.
  ListDirectory((tree / "*.dll").c_str(), &files, &folders);
  const std::string p = tree.Path() + "/";
  EXPECT_EQ(Texts(files),
            (std::vector<std::string>{p + ".x.dll", p + "a.dll", p + "B.dll", p + "dead.dll"}));
  EXPECT_EQ(Texts(folders), (std::vector<std::string>{p + "link.dll", p + "Sub.dll"}));

  VarlowList all;
  // A null list means that this kind of entry isn't wanted.
  ListDirectory((tree / "*").c_str(), nullptr, &all);  // no "." or ".."
  EXPECT_EQ(Texts(all), (std::vector<std::string>{p + "link.dll", p + "other", p + "Sub.dll"}));

  VarlowList none;
  // A missing folder gives no entries and no error; the same list may take both kinds.
  ListDirectory((tree / "missing/*").c_str(), &none, &none);
  EXPECT_EQ(none.Count(), 0);
}

TEST(ListDirectory, WithoutAFolderListsTheWorkingFolder) {
  TempFolder tree;
  WriteFileBytes(tree / "one.kv", {1});
  char previous[4096];
  ASSERT_TRUE(getcwd(previous, sizeof previous));
  // The working folder belongs to the whole process. It is put back before the result is compared,
  // so a wrong listing can't affect later tests.
  ASSERT_EQ(chdir(tree.Path().c_str()), 0);
  VarlowList files;
  ListDirectory("*.KV", &files, nullptr);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(Texts(files), std::vector<std::string>{"one.kv"});
}

// The result points into the path that was passed in, at its closing NUL when there is no
// extension. For "x.tar.gz" that is offset 8 - 3 = 5. A dot in a folder name doesn't count.
TEST(FindFileExtension, PointsAtTheLastDotOfTheFileName) {
  const struct {
    const char* path;
    const char* extension;
  } cases[] = {
      {"/a.b/file", ""}, {"x.tar.gz", ".gz"}, {"/d/name.kv", ".kv"}, {"/d/.profile", ".profile"},
      {"", ""},          {"noext", ""},       {"dir/", ""},
  };
  for (const auto& c : cases) {
    const char* found = FindFileExtension(c.path);
    EXPECT_STREQ(found, c.extension) << c.path;
    EXPECT_EQ(found, c.path + std::strlen(c.path) - std::strlen(c.extension));
  }
}

TEST(IsFileNotNewer, ComparesWriteTimesToTheNanosecond) {
  TempFolder folder;
  const std::string a = folder / "a", b = folder / "b";
  WriteFileBytes(a, {1});
  WriteFileBytes(b, {2});
  // Sets the access and the write time to the same value; the second entry is the write time.
  auto setTime = [](const std::string& path, time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  setTime(a, 1000000, 5);
  setTime(b, 1000000, 5);
  EXPECT_TRUE(IsFileNotNewer(a.c_str(), b.c_str()));  // equal times
  // One nanosecond older than a, which a comparison in whole seconds would take for equal.
  setTime(b, 1000000, 4);
  EXPECT_FALSE(IsFileNotNewer(a.c_str(), b.c_str()));
  EXPECT_TRUE(IsFileNotNewer(b.c_str(), a.c_str()));
  EXPECT_FALSE(IsFileNotNewer(a.c_str(), (folder / "missing").c_str()));
  EXPECT_FALSE(IsFileNotNewer((folder / "missing").c_str(), a.c_str()));
  if (geteuid() != 0) {  // root opens anything
    // A file that can't be opened counts like a missing one: the answer is false, whatever its
    // time.
    chmod(a.c_str(), 0);
    EXPECT_FALSE(IsFileNotNewer(a.c_str(), b.c_str()));
  }
}

// Every cause is a whole sentence; a missing file keeps the open message's
// own words, and reading and writing differ where the user's remedy does.
TEST(DescribeFileError, GivesTheCauseAsASentence) {
  // Error 0 gives an empty text. A cause without a sentence of its own, like EXDEV, falls back on
  // the system's message, closed with a full stop.
  const struct {
    int error;
    bool writing;
    const char* text;
  } cases[] = {
      {0, false, ""},
      {ENOENT, false, "File does not exist."},
      {ENOENT, true, "The folder does not exist."},
      {EACCES, false, "You do not have permission to read this file."},
      {EACCES, true, "You do not have permission to write this file."},
      {EISDIR, true, "It is a folder, not a file."},
      {ENOSPC, true, "The disk is full."},
      {EROFS, true, "The disk is read-only."},
      {EXDEV, true, "The system reported: Invalid cross-device link."},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeFileError(c.error, c.writing), c.text) << c.error;
}

// A save makes its new version beside the file and puts it in place once
// complete: a refusal of the folder is not one of the file, and a file saved
// over itself needs room for a second copy.
TEST(DescribeSaveError, NamesWhatTheWayOfSavingNeeds) {
  const auto reachable = FolderOthersCanReach("save-error");
  if (!reachable) GTEST_SKIP() << "no folder the unprivileged user can reach";
  const TempFolder& folder = *reachable;
  const std::string mine = folder / "mine.bmp";
  WriteFileText(mine, "the old picture");
  // The same error gets two answers: the second sentence about room for a copy is added when the
  // target already exists, as mine.bmp does and new.bmp below doesn't.
  EXPECT_EQ(DescribeSaveError(ENOSPC, mine),
            "The disk is full. The file is replaced only once its new version is complete, so "
            "saving it needs room for a second copy.");
  EXPECT_EQ(DescribeSaveError(ENOSPC, folder / "new.bmp"), "The disk is full.");
  EXPECT_EQ(DescribeSaveError(ENOENT, folder / "no/new.bmp"), "The folder does not exist.");

  // As a user who may write the file but not its folder, and one who may
  // write the folder but not the file; the saves themselves fail so.
  const std::string closed = folder / "closed", open = folder / "open";
  // The files are written before their folders are closed, and the modes are set with chmod
  // because the umask may take bits away from mkdir's.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  for (const std::string& sub : {closed, open}) ASSERT_EQ(mkdir(sub.c_str(), 0777), 0);
  WriteFileText(closed + "/theirs.bmp", "a picture");
  WriteFileText(open + "/theirs.bmp", "a picture");
  ASSERT_EQ(chmod((closed + "/theirs.bmp").c_str(), 0666), 0);
  ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(chmod((open + "/theirs.bmp").c_str(), 0444), 0);
  // The checks report through return codes: 1 for no picture, 2 for a save that succeeded or
  // failed for another reason, 3 for the wrong sentence.
  const int result = RunWithoutPrivileges([&] {
    Bitmap picture;
    if (!picture.Create(4, 4, 3)) return 1;
    int cause = 0;
    for (const std::string& sub : {closed, open}) {
      const std::string path = sub + "/theirs.bmp";
      // Both saves fail with the same EACCES, so the error alone can't tell the folder from the
      // file; DescribeSaveError has to look at the path.
      if (SaveBmpFile(path.c_str(), &picture, nullptr, 0, false, &cause) || cause != EACCES)
        return 2;
      const std::string expected =
          sub == closed ? "You do not have permission to create files in the folder it is in."
                        : "You do not have permission to write this file.";
      if (DescribeSaveError(cause, path) != expected) return 3;
    }
    return 0;
  });
  if (result == kCannotDropRoot) GTEST_SKIP() << "root could not be given up";
  EXPECT_EQ(result, 0);
  // Entries can be removed only from a folder that is writable, so this lets the temporary folder
  // be cleared away without root.
  chmod(closed.c_str(), 0755);
}

}  // namespace

}  // namespace framework

/*
 * Checks the paths the platform layer reports: the running program's file, and the documents and
 * configuration folders derived from the environment. The folder test points HOME and
 * XDG_CONFIG_HOME into a temporary folder, and these settings stay in force for the rest of the
 * process.
 */
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>

#include "TempFolder.h"

namespace {

TEST(StandardPaths, ExecutablePathIsAbsoluteAndResolved) {
  const std::string path = platform::ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  struct stat status {};
  // lstat does not follow links, so a path that is itself a symbolic link would fail the regular
  // file check.
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
}

TEST(StandardPaths, DocumentsFolderFollowsTheDesktopsUserDirs) {
  const TempFolder folder("paths");
  const std::string& home = folder.Path();
  setenv("HOME", (home + "/").c_str(), 1);  // a trailing "/" is dropped
  setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
  mkdir((home + "/cfg").c_str(), 0700);
  const struct {
    const char* lines;
    std::string expected;
  } cases[] = {
      {"", home + "/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", home + "/Docs"},
      {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", "/srv/papers"},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", home + "/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", home + "/B"},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Documents"},
  };
  for (const auto& c : cases) {
    // The temporary stream truncates the file and closes it at the end of this statement, so
    // DocumentsFolder reads just this case's lines.
    std::ofstream(home + "/cfg/user-dirs.dirs") << c.lines;
    EXPECT_EQ(platform::DocumentsFolder(), c.expected) << c.lines;
  }
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ~/.config counts
  EXPECT_EQ(platform::ConfigFolder(), home + "/.config");
}

}  // namespace

/*
 * Checks where an output file name starts, how it takes its base name from a document and how it
 * is kept. The constructor reads the stored path or, failing that, makes a default folder below
 * the user's documents; SetBaseName swaps the file name; the destructor stores the path for the
 * next instance. Each test therefore sets up TestHome and TestSettingsStore before the first
 * OutputFileName, so that neither the real home folder nor real settings are used.
 */
#include "framework/OutputFileName.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <cstring>

#include "TempFolder.h"
#include "TestSettingsStore.h"

namespace framework {

namespace {

// Points HOME and the config folder at a fresh folder while it lives.
class TestHome {
 public:
  // The old values are read in the initialisers, before the body overwrites the variables.
  TestHome() : previousHome_(Get("HOME")), previousConfig_(Get("XDG_CONFIG_HOME")) {
    setenv("HOME", folder_.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ / ".config").c_str(), 1);
    mkdir((folder_ / ".config").c_str(), 0700);
  }
  // Runs before folder_ is destroyed, so HOME doesn't point at a folder that is already gone.
  ~TestHome() {
    Restore("HOME", previousHome_);
    Restore("XDG_CONFIG_HOME", previousConfig_);
  }
  const TempFolder& Folder() const { return folder_; }

 private:
  // A variable that isn't set reads as "", which Restore turns back into unset.
  static std::string Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
  }
  static void Restore(const char* name, const std::string& value) {
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  }
  TempFolder folder_;
  std::string previousHome_, previousConfig_;
};

// Follows links, and is false for a path that doesn't exist.
bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

TEST(OutputFileName, StartsInThePostersFolderOfTheDocuments) {
  TestHome home;
  TestSettingsStore store;
  const std::string posters = home.Folder() / "Documents/Kel Vane/Posters/";
  mkdir((home.Folder() / "Documents").c_str(), 0700);
  {
    OutputFileName name;
    EXPECT_STREQ(name.extension, "bmp");
    EXPECT_STREQ(name.subkey, "PosterSettings");
    EXPECT_EQ(name.path, posters);
    EXPECT_TRUE(IsFolder(posters));
    // Takes "spiral" from the document and leaves its folder and extension behind, so the path
    // becomes the posters folder plus "spiral.bmp".
    name.SetBaseName("/docs/spiral.kv");
  }
  // The destructor kept the path; the next instance starts from it.
  EXPECT_NE(store.Text().find("[Software\\VarlowSoftware\\Kelvane\\PosterSettings]\n"
                              "\"FileName\"=\"" +
                              posters + "spiral.bmp\""),
            std::string::npos)
      << store.Text();
  OutputFileName again;
  EXPECT_EQ(again.path, posters + "spiral.bmp");
}

TEST(OutputFileName, TheDesktopNamesTheDocumentsFolder) {
  TestHome home;
  // The documents folder comes from this file's XDG_DOCUMENTS_DIR line, with $HOME filled in; the
  // desktop line must not be mistaken for it.
  WriteFileText(home.Folder() / ".config/user-dirs.dirs",
                "# written by xdg-user-dirs-update\n"
                "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  mkdir((home.Folder() / "Papers").c_str(), 0700);
  TestSettingsStore store;
  OutputFileName name;
  EXPECT_EQ(name.path, home.Folder() / "Papers/Kel Vane/Posters/");
}

// A minimal install has no documents folder: every missing level is made.
TEST(OutputFileName, MakesEveryMissingLevelOfTheDefaultFolder) {
  const struct {
    const char* userDirs;  // null: no user-dirs.dirs
    const char* documents;
  } cases[] = {
      {nullptr, "Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My/Papers\"\n", "My/Papers"},
  };
  for (const auto& c : cases) {
    // A new home for each row, so no folder made for one row can help the next.
    TestHome home;
    if (c.userDirs) WriteFileText(home.Folder() / ".config/user-dirs.dirs", c.userDirs);
    TestSettingsStore store;
    OutputFileName name;
    const std::string posters = home.Folder() / (std::string(c.documents) + "/Kel Vane/Posters/");
    EXPECT_EQ(name.path, posters);
    EXPECT_TRUE(IsFolder(posters)) << posters;
  }
}

// The limit is 1000 bytes with the NUL: 999 characters are taken, 1000 are not. A value that is
// too long or of another type is dropped as a whole in favour of the default folder.
TEST(OutputFileName, AStoredValueMustBeTextThatFits) {
  TestHome home;
  const std::string posters = home.Folder() / "Documents/Kel Vane/Posters/";
  const struct {
    std::string value;
    std::string expected;
  } cases[] = {
      {"\"/out/old.bmp\"", "/out/old.bmp"},
      {"dword:00000001", posters},
      {"\"" + std::string(1000, 'x') + "\"", posters},  // 1001 bytes with its NUL
      {"\"" + std::string(999, 'x') + "\"", std::string(999, 'x')},
  };
  for (const auto& c : cases) {
    // The store must hold the value before the name is constructed, since that is when it is read.
    // The quotes belong to the table's values, so that a dword can be written the same way.
    TestSettingsStore store(
        "KVREG 1\n[Software\\VarlowSoftware\\Kelvane\\PosterSettings]\n"
        "\"FileName\"=" +
        c.value + "\n");
    OutputFileName name;
    EXPECT_EQ(name.path, c.expected) << c.value;
  }
}

// An empty text keeps a file name that is there and gives "Untitled" where there is none; a text
// that ends in a slash gives "Untitled" even over an existing name. Just the last extension is
// replaced, so "a.b.c" becomes "a.b.bmp", and the dot in the folder "/o.d/" isn't taken for one.
TEST(OutputFileName, SetBaseNameKeepsTheFolderAndForcesTheExtension) {
  TestHome home;
  TestSettingsStore store;
  const struct {
    const char* path;
    const char* text;
    const char* expected;
  } cases[] = {
      {"/out/old.bmp", "/docs/spiral.kv", "/out/spiral.bmp"},
      {"/out/", "", "/out/Untitled.bmp"},
      {"/out/", nullptr, "/out/Untitled.bmp"},
      {"/out/old.bmp", "", "/out/old.bmp"},
      {"/out/old", "/docs/", "/out/Untitled.bmp"},
      {"/out/old.bmp", "a.b.c", "/out/a.b.bmp"},
      {"/o.d/old", "name", "/o.d/name.bmp"},
      {"old.png", "new", "new.bmp"},
  };
  for (const auto& c : cases) {
    OutputFileName name;
    // Set for every row, because the constructor starts from the path that the row before has
    // stored.
    name.path = c.path;
    name.SetBaseName(c.text);
    EXPECT_EQ(name.path, c.expected) << c.path << " + " << (c.text ? c.text : "null");
  }
  // A long name is never cut: a cut one would name another file.
  OutputFileName name;
  // The folder has 992 characters and the new name 15, so the result of 1007 is longer than a
  // stored value may be, and still has to come out whole.
  const std::string folder = "/" + std::string(990, 'd') + "/";
  name.path = folder + "x";
  name.SetBaseName("longer-name.kv");
  EXPECT_EQ(name.path, folder + "longer-name.bmp");
}

// The player's export name: its own key, section, extension and folder.
TEST(OutputFileName, ThePlayersExportNameKeepsItsOwnPlace) {
  TestHome home;
  TestSettingsStore store;
  mkdir((home.Folder() / "Documents").c_str(), 0700);
  const std::string frames = home.Folder() / "Documents/Kel Vane/MovieFrames/";
  {
    // The arguments are the program's key, the section in it, the extension and the folder below
    // "Kel Vane", as the default path and the stored text show.
    OutputFileName name("Reelplay", "FrameExport", "avi", "MovieFrames");
    EXPECT_EQ(name.path, frames);
    EXPECT_TRUE(IsFolder(frames));
    name.path = "/Out/old.avi";
    name.SetBaseName("/Zooms/deep.kvz");
    EXPECT_EQ(name.path, "/Out/deep.avi");
  }
  EXPECT_NE(store.Text().find("[Software\\VarlowSoftware\\Reelplay\\FrameExport]\n"
                              "\"FileName\"=\"/Out/deep.avi\""),
            std::string::npos)
      << store.Text();
  // A new instance with the same arguments finds the stored path, while the default one on the
  // next line still gets its own folder: neither reads the other's value.
  EXPECT_EQ(OutputFileName("Reelplay", "FrameExport", "avi", "MovieFrames").path, "/Out/deep.avi");
  EXPECT_EQ(OutputFileName().path, home.Folder() / "Documents/Kel Vane/Posters/");
}

}  // namespace

}  // namespace framework

/*
 * Checks where the user's private folder goes, when it is made or refused, and how files are
 * opened in it or copied into it. The library calls take no folder argument, so the fixture steers
 * them through environment variables that point into a fresh temporary folder. A typical test
 * plants an obstacle with plain system calls, calls the library, and then looks at the disk itself
 * instead of relying on the returned value. Environment and umask belong to the whole process: the
 * fixture puts the first back, and tests that change the second do so at once.
 */
#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The size passed is one less than the zeroed buffer, so a name that fills it still ends in a
// null. A failed call or an empty name gives "host"; the expected cache paths hold only while this
// matches the name the library uses.
std::string HostName() {
  char host[256] = {};
  return gethostname(host, sizeof host - 1) == 0 && host[0] ? host : "host";
}

// Points XDG_RUNTIME_DIR, TMPDIR and HOME into a fresh folder for the test,
// without XDG_CACHE_HOME, and puts them back afterwards.
class PrivateFolderTest : public ::testing::Test {
 protected:
  // All four values are saved before the first change. A failed ASSERT here skips the test body,
  // but TearDown still runs and needs them.
  void SetUp() override {
    for (auto& [name, value] : saved_) {
      if (const char* current = std::getenv(name)) value = current;
    }
    temp_.emplace("private");
    root_ = temp_->Path();
    // Mode 0700 matters: a parent that others may write in is refused, which would fail the tests
    // for the wrong reason.
    ASSERT_EQ(mkdir(Runtime().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Temporary().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Home().c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    setenv("TMPDIR", Temporary().c_str(), 1);
    setenv("HOME", Home().c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
  }
  // A variable that was unset is unset again, since setting it to an empty string would leave a
  // different environment for later tests.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    temp_.reset();
  }
  std::string Runtime() const { return root_ + "/run"; }
  std::string Temporary() const { return root_ + "/tmp"; }
  std::string Home() const { return root_ + "/home"; }
  // The closing slash is part of what PrivateFolder() returns, so file names are appended
  // directly. Tests that put a link or a file in the folder's place spell the path without it.
  std::string Folder() const { return Runtime() + "/kelvane/"; }
  // Where the folder goes without XDG_RUNTIME_DIR.
  std::string CacheFolder() const { return Home() + "/.cache/kelvane-" + HostName() + "/"; }

  // Optional so that the folder is made in SetUp and let go in TearDown, after the environment no
  // longer points into it.
  std::optional<TempFolder> temp_;
  std::string root_;
  // An empty optional means the variable was not set. Values are kept as string copies because a
  // later setenv may invalidate the pointer getenv gave. A test that changes a further variable
  // needs an entry here.
  std::pair<const char*, std::optional<std::string>> saved_[4] = {
      {"XDG_RUNTIME_DIR", {}}, {"TMPDIR", {}}, {"HOME", {}}, {"XDG_CACHE_HOME", {}}};
};

// Null and "" are different inputs: the first removes the variable, the second leaves it set but
// empty, and the path table uses both.
void SetOrUnset(const char* name, const char* value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

// Leaves the environment changed, so it may only be called from a test of the fixture, whose
// TearDown undoes it. "(none)" cannot be mistaken for a result, as real paths start with a slash.
std::string PathFor(const char* runtime, const char* cache, const char* home) {
  SetOrUnset("XDG_RUNTIME_DIR", runtime);
  SetOrUnset("XDG_CACHE_HOME", cache);
  SetOrUnset("HOME", home);
  // The shared temporary folder plays no part.
  setenv("TMPDIR", "/var/tmp", 1);
  char path[256];
  return platform::PrivateFolderPath(path, sizeof path) ? path : "(none)";
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists. It follows links; tests that care about the entry itself use lstat.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(PrivateFolderTest, PathFollowsTheEnvironment) {
  const std::string host = "kelvane-" + HostName() + "/";
  const struct {
    const char* runtime;
    const char* cache;
    const char* home;
    std::string path;
  } cases[] = {
      {"/run/user/7", "/c", "/home/u", "/run/user/7/kelvane/"},
      {"/run/user/7/", nullptr, nullptr, "/run/user/7/kelvane/"},
      {nullptr, "/c/", "/home/u", "/c/" + host},
      {"", nullptr, "/home/u", "/home/u/.cache/" + host},
      {"relative/run", "relative", "/home/u//", "/home/u/.cache/" + host},
      {nullptr, nullptr, "relative", "(none)"},
      {nullptr, nullptr, nullptr, "(none)"},
      {"/", nullptr, nullptr, "/kelvane/"},
  };
  // The runtime folder wins, then the cache folder, then .cache below the home folder. Empty and
  // relative values are passed over: "relative/run" and "relative" both drop out and "/home/u//"
  // loses its slashes, giving "/home/u/.cache/" plus the host part. Only the two fallbacks carry
  // the host name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathFor(c.runtime, c.cache, c.home), c.path);
  }
  // The variable alone has 301 characters, more than the buffer's 256. The call must report
  // failure, not hand back a shortened path that names another folder.
  setenv("XDG_RUNTIME_DIR", ("/" + std::string(300, 'x')).c_str(), 1);
  char path[256];
  EXPECT_FALSE(platform::PrivateFolderPath(path, sizeof path));
}

TEST_F(PrivateFolderTest, CreatesTheFolderOwnedByTheUserWithMode0700) {
  // A umask takes bits away from the mode given to mkdir: with 0277, 0700 would become 0500 and
  // the owner could not write. The result must be 0700 under each mask.
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0277)}) {
    SCOPED_TRACE(mask);
    const mode_t previous = umask(mask);
    const std::string folder = platform::PrivateFolder();
    // Put back before the first ASSERT, which could otherwise leave the test early with the odd
    // mask still in force.
    umask(previous);
    ASSERT_EQ(folder, Folder());
    struct stat facts {};
    ASSERT_EQ(lstat(folder.c_str(), &facts), 0);
    EXPECT_TRUE(S_ISDIR(facts.st_mode));
    EXPECT_EQ(facts.st_uid, geteuid());
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
    // Removed so that the next mask acts on a newly made folder, not on the one from this round.
    fs::remove(folder);
  }
  // Without XDG_RUNTIME_DIR it lives in the user's cache folder, made too
  // when missing.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(platform::PrivateFolder(), CacheFolder());
  struct stat facts {};
  ASSERT_EQ(lstat(CacheFolder().c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0700u);
}

// Without XDG_RUNTIME_DIR, whatever another local user made in the shared
// temporary folder under the name a private folder once had there blocks
// nothing: the folder is one that user cannot have made.
TEST_F(PrivateFolderTest, WhatOthersMakeInTheTemporaryFolderBlocksNothing) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string taken = Temporary() + "/kelvane-" + std::to_string(geteuid());
  const struct {
    const char* what;
    void (*plant)(const std::string& path);
  } cases[] = {
      {"a folder others may read",
       [](const std::string& p) {
         // mkdir's mode is cut by the umask, so the wide mode is set by a separate chmod.
         ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
         ASSERT_EQ(chmod(p.c_str(), 0777), 0);
       }},
      {"a plain file", [](const std::string& p) { std::ofstream(p) << "x"; }},
      {"a link", [](const std::string& p) { ASSERT_EQ(symlink("/", p.c_str()), 0); }},
      {"another user's folder",
       [](const std::string& p) {
         ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
         // Only root can give it away; elsewhere it stands for itself.
         if (geteuid() == 0) {
           ASSERT_EQ(chown(p.c_str(), 12345, 12345), 0);
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant(taken);
    // Starts at -1 so that the 0 expected below proves the call wrote it.
    int error = -1;
    EXPECT_EQ(platform::PrivateFolder(&error), CacheFolder());
    EXPECT_EQ(error, 0);
    const int file = platform::OpenPrivateFile("errorlog.txt", O_WRONLY | O_CREAT);
    EXPECT_GE(file, 0);
    if (file >= 0) close(file);
    EXPECT_TRUE(fs::exists(CacheFolder() + "errorlog.txt"));
    // remove_all deletes a link itself and does not descend into its target, which matters here
    // because one case links to "/".
    fs::remove_all(taken);
  }
}

// A folder where other users may make entries cannot hold a private one:
// nothing is made there, and the cause is told.
TEST_F(PrivateFolderTest, RefusesAParentOthersMayWriteIn) {
  // The sticky bit in 01777 stops users from deleting each other's entries but not from making new
  // ones, so that mode is refused like 0777.
  const struct {
    const char* what;
    bool runtime;
    mode_t mode;
  } cases[] = {
      {"a runtime folder anyone may write in", true, 0777},
      {"a shared temporary folder as the runtime folder", true, 01777},
      {"a cache folder anyone may write in", false, 0777},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string parent = Runtime();
    if (!c.runtime) {
      unsetenv("XDG_RUNTIME_DIR");
      parent = Home() + "/.cache";
      // Made beforehand, because a missing .cache would be created by the library and the case
      // would have no parent to refuse.
      ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
    }
    ASSERT_EQ(chmod(parent.c_str(), c.mode), 0);
    int error = 0;
    EXPECT_EQ(platform::PrivateFolder(&error), "");
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(platform::OpenPrivateFile("errorlog.txt", O_WRONLY | O_CREAT), -1);
    EXPECT_TRUE(fs::is_empty(parent));
    ASSERT_EQ(chmod(parent.c_str(), 0700), 0);
    // Removed so that another cache folder case could make it again; mkdir fails on an existing
    // folder.
    if (!c.runtime) fs::remove(parent);
    setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
  }
}

TEST_F(PrivateFolderTest, RefusesAFolderItCannotTrust) {
  const std::string folder = Runtime() + "/kelvane";
  const std::string elsewhere = root_ + "/elsewhere";
  // Private and owned by the user, so the link leading to it is the only ground for refusal.
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  const struct {
    const char* what;
    void (*plant)(const std::string& folder, const std::string& elsewhere);
  } cases[] = {
      {"a link to a good folder",
       [](const std::string& f, const std::string& e) {
         ASSERT_EQ(symlink(e.c_str(), f.c_str()), 0);
       }},
      {"a folder others may read",
       [](const std::string& f, const std::string&) {
         ASSERT_EQ(mkdir(f.c_str(), 0700), 0);
         ASSERT_EQ(chmod(f.c_str(), 0755), 0);
       }},
      {"a plain file", [](const std::string& f, const std::string&) { std::ofstream(f) << "x"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant(folder, elsewhere);
    EXPECT_EQ(platform::PrivateFolder(), "");
    const int file = platform::OpenPrivateFile("errorlog.txt", O_WRONLY | O_CREAT);
    EXPECT_EQ(file, -1);
    if (file >= 0) close(file);
    // Had the link been followed, the file would have turned up here.
    EXPECT_FALSE(fs::exists(elsewhere + "/errorlog.txt"));
    fs::remove(folder);
  }
}

TEST_F(PrivateFolderTest, RefusesAFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  const std::string folder = Runtime() + "/kelvane";
  // The mode is right, which leaves the owner as the only reason to refuse.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chown(folder.c_str(), 12345, 12345), 0);
  EXPECT_EQ(platform::PrivateFolder(), "");
}

TEST_F(PrivateFolderTest, OpensPrivateFilesWithoutFollowingLinks) {
  // With no mask at work, the 0600 checked below has to come from the library's own open call.
  const mode_t previous = umask(0);
  const int file = platform::OpenPrivateFile("errorlog.txt", O_WRONLY | O_CREAT | O_APPEND);
  umask(previous);
  ASSERT_GE(file, 0);
  EXPECT_EQ(write(file, "report", 6), 6);
  // The flags passed in did not ask for close-on-exec; the library adds it, so child programs do
  // not inherit the file.
  EXPECT_EQ(fcntl(file, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  close(file);
  struct stat facts {};
  ASSERT_EQ(lstat((Folder() + "errorlog.txt").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(Folder() + "errorlog.txt"), "report");

  // A link planted in the folder is not followed.
  const std::string victim = root_ + "/victim.txt";
  std::ofstream(victim) << "precious";
  ASSERT_EQ(symlink(victim.c_str(), (Folder() + "planted").c_str()), 0);
  errno = 0;
  EXPECT_EQ(platform::OpenPrivateFile("planted", O_WRONLY | O_APPEND), -1);
  // ELOOP is what open reports when O_NOFOLLOW meets a link as the last part of the path.
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(ReadFile(victim), "precious");

  // Only plain names in the folder itself.
  for (const char* name : {"", ".", "..", "../escape", "sub/file"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::OpenPrivateFile(name, O_WRONLY | O_CREAT), -1);
    EXPECT_EQ(errno, EINVAL);
  }
  // From the private folder, "../escape" would land here, in its parent.
  EXPECT_FALSE(fs::exists(Runtime() + "/escape"));
}

TEST_F(PrivateFolderTest, CopiesReplaceTheNamedFileWithoutFollowingLinks) {
  const std::string source = root_ + "/movie.kvz";
  std::ofstream(source) << std::string(200000, 'm');
  // Returns 0 or the error number itself, unlike OpenPrivateFile, which returns -1 and sets errno.
  ASSERT_EQ(platform::CopyIntoPrivateFolder(source.c_str(), "tempkvdoc.kv"), 0);
  EXPECT_EQ(ReadFile(Folder() + "tempkvdoc.kv"), std::string(200000, 'm'));
  struct stat facts {};
  ASSERT_EQ(lstat((Folder() + "tempkvdoc.kv").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0600u);

  // A link planted under the name is replaced, never written through.
  const std::string victim = root_ + "/victim.txt";
  std::ofstream(victim) << "precious";
  ASSERT_EQ(unlink((Folder() + "tempkvdoc.kv").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), (Folder() + "tempkvdoc.kv").c_str()), 0);
  std::ofstream(source) << "second";
  ASSERT_EQ(platform::CopyIntoPrivateFolder(source.c_str(), "tempkvdoc.kv"), 0);
  EXPECT_EQ(ReadFile(victim), "precious");
  ASSERT_EQ(lstat((Folder() + "tempkvdoc.kv").c_str(), &facts), 0);
  EXPECT_TRUE(S_ISREG(facts.st_mode));
  EXPECT_EQ(ReadFile(Folder() + "tempkvdoc.kv"), "second");

  // A source that cannot be read leaves the old copy and nothing else.
  EXPECT_EQ(platform::CopyIntoPrivateFolder((root_ + "/missing.kvz").c_str(), "tempkvdoc.kv"),
            ENOENT);
  EXPECT_EQ(ReadFile(Folder() + "tempkvdoc.kv"), "second");
  size_t entries = 0;
  // The iterator leaves out "." and "..", so a count of 1 means the old copy is alone and no
  // half-made file was left behind.
  for (const auto& entry : fs::directory_iterator(Folder())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(platform::CopyIntoPrivateFolder(source.c_str(), "../escape"), EINVAL);
}

}  // namespace

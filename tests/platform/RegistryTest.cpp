/*
 * Checks the Registry store, which keeps keys and typed values as text in one file. Two stores on
 * the same path often stand for two processes, because what one writes can reach the other only
 * through that file. Writes go to the file at once, unless a RegistryBatch on the same thread
 * gathers them until its Commit. The tests also look at the files beside the store: the lock that
 * orders readers and writers, the temporary file used for writing, and the copy set aside when the
 * text is malformed. The last tests cover a store without a file and the choice of the default
 * one.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "TempFolder.h"

namespace {

using platform::Registry;
namespace fs = std::filesystem;

// Names come in whatever order readdir gives, so a caller that compares lists sorts first. Entries
// starting with a dot are left out, and a folder that cannot be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  return names;
}

// Stores the four bytes as they lie in memory, so on a little-endian machine 7 becomes {7, 0, 0,
// 0}. False means the value was refused or could not be written.
bool SetDword(platform::RegistryKey& key, const std::string& name, uint32_t value) {
  return key.Set(name, platform::kRegDword, &value, 4);
}

// Each test gets a store file of its own in a fresh folder below TMPDIR; the
// folder that holds the file does not exist yet.
class RegistryFile : public ::testing::Test {
 protected:
  TempFolder temp_{"registry"};
  // Members are initialised in the order they are declared, and each path is built from the one
  // before, so this order must stay.
  std::string root_ = temp_.Path();
  std::string folder_ = root_ + "/config/VarlowSoftware";
  std::string path_ = folder_ + "/registry.reg";
};

TEST_F(RegistryFile, CreatesPrivateFileAndReadsBackTypedValues) {
  Registry store(path_);
  // OpenKey never makes a key: a missing one gives null, where CreateKey would add it.
  EXPECT_EQ(store.OpenKey("Software\\VarlowSoftware"), nullptr);
  auto key = store.CreateKey("Software\\VarlowSoftware\\Kelvane\\VariousSettings");
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(SetDword(*key, "MaxCalcSize", 8));
  // The size counts bytes including the closing null: nine characters plus one.
  ASSERT_TRUE(key->Set("ZoomName", platform::kRegSz, "/tmp/x.kv", 10));
  ASSERT_NE(key->Query("maxcalcsize"), nullptr);  // the key sees its own writes

  struct stat info {};
  ASSERT_EQ(stat(folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A second store on the same file stands for another process.
  Registry other(path_);
  auto read = other.OpenKey("software\\varlowsoftware\\kelvane\\VARIOUSSETTINGS");
  ASSERT_NE(read, nullptr);
  // Look-up ignores case, but the path keeps the spelling used when the key was created.
  EXPECT_EQ(read->Path(), "Software\\VarlowSoftware\\Kelvane\\VariousSettings");
  const platform::RegistryValue* name = read->Query("ZoomName");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->type, platform::kRegSz);
  EXPECT_EQ(name->data.size(), 10u);
  EXPECT_NE(other.OpenKey("Software\\VarlowSoftware\\Kelvane"), nullptr);  // levels above exist
  EXPECT_EQ(other.OpenKey("Software\\VarlowSoftware\\Reelplay"), nullptr);

  ASSERT_TRUE(read->Delete("ZOOMNAME"));
  EXPECT_EQ(read->Query("ZoomName"), nullptr);
  // The value was deleted through the other store, so this one has to read the file again to
  // notice.
  EXPECT_EQ(store.OpenKey("Software\\VarlowSoftware\\Kelvane\\VariousSettings")->Query("ZoomName"),
            nullptr);
}

TEST_F(RegistryFile, OpenKeySeesWritesMadeAfterEarlierOpens) {
  Registry reader(path_), writer(path_);
  auto key = writer.CreateKey("K");
  // This first open gives the reader a chance to keep what it read; the last line fails if it then
  // answers from that older content.
  ASSERT_NE(reader.OpenKey("K"), nullptr);
  ASSERT_TRUE(SetDword(*key, "v", 7));
  EXPECT_EQ(reader.OpenKey("K")->Query("v")->data, (std::vector<uint8_t>{7, 0, 0, 0}));
}

TEST_F(RegistryFile, UnchangedWriteLeavesTheFileAlone) {
  Registry store(path_);
  auto key = store.CreateKey("K");
  ASSERT_TRUE(SetDword(*key, "v", 1));
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  ASSERT_TRUE(SetDword(*key, "v", 1));
  ASSERT_NE(store.CreateKey("k"), nullptr);
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  // A write puts a new file in the old one's place, which changes the inode number. The same
  // number shows that neither the equal value nor the existing key, found as "k", caused a write.
  EXPECT_EQ(before.st_ino, after.st_ino);  // never replaced
}

TEST_F(RegistryFile, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 100;
  auto writeMany = [this](char prefix) {
    // Built after the fork, so each child opens files of its own. A descriptor inherited through
    // fork shares its flock lock with the parent and would not keep the two apart.
    Registry store(path_);
    for (int i = 0; i < kWrites; ++i) {
      // Open afresh each time, as the program's readers and writers do.
      auto key = store.CreateKey("Software\\VarlowSoftware\\Kelvane\\VariousSettings");
      // Expectations that fail in a child do not reach the parent's test result, so failure
      // travels as the exit status. _exit also keeps the child from returning into the test runner
      // or running the parent's exit handlers.
      if (!key || !SetDword(*key, prefix + std::to_string(i), uint32_t(i))) _exit(1);
    }
    _exit(0);
  };
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    // Both children are started before either is waited for, so that their writes can overlap.
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) writeMany(c == 0 ? 'a' : 'b');
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry store(path_);
  auto key = store.OpenKey("Software\\VarlowSoftware\\Kelvane\\VariousSettings");
  ASSERT_NE(key, nullptr);
  // The prefixes keep the names apart, a0 to a99 and b0 to b99, so 200 values must remain. If one
  // process wrote back an outdated copy of the file, the other's additions would be missing.
  EXPECT_EQ(key->Values().size(), size_t(2 * kWrites));
  for (char prefix : {'a', 'b'}) {
    for (int i = 0; i < kWrites; ++i) {
      const auto* value = key->Query(prefix + std::to_string(i));
      ASSERT_NE(value, nullptr) << prefix << i;
      EXPECT_EQ(value->data[0], uint8_t(i));
    }
  }
  // Nothing left behind but the store and its lock.
  auto entries = FolderEntries(folder_);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(RegistryFile, MalformedFileIsSetAsideNotOverwritten) {
  ASSERT_TRUE(fs::create_directories(folder_));
  // Header and key line are well formed; only "zz", which is not hexadecimal, spoils the file.
  const std::string garbage = "KVREG 1\n[K]\n\"v\"=dword:zz\n";
  WriteFileText(path_, garbage);
  Registry store(path_);
  EXPECT_EQ(store.OpenKey("K"), nullptr);   // reads as empty
  EXPECT_EQ(ReadFileText(path_), garbage);  // and reading changes nothing

  auto key = store.CreateKey("K");
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(SetDword(*key, "w", 3));
  std::string setAside;
  // The name has a further part after "bad-" that the test does not know, so it searches by
  // prefix.
  for (const std::string& name : FolderEntries(folder_)) {
    if (name.starts_with("registry.reg.bad-")) setAside = folder_ + "/" + name;
  }
  ASSERT_FALSE(setAside.empty());
  EXPECT_EQ(ReadFileText(setAside), garbage);
  // The new file starts from nothing: "v" from the malformed text is not carried over, and 3 is
  // written as eight hexadecimal digits.
  EXPECT_EQ(ReadFileText(path_), "KVREG 1\n\n[K]\n\"w\"=dword:00000003\n");
}

TEST_F(RegistryFile, UnwritableStoreFailsWrites) {
  ASSERT_TRUE(fs::create_directories(root_ + "/config"));
  // A plain file where the folder belongs stops root too, which removing write permission would
  // not.
  WriteFileText(folder_, "");
  Registry store(path_);  // its folder is a file
  EXPECT_EQ(store.CreateKey("K"), nullptr);
}

TEST_F(RegistryFile, BatchWritesEverythingAtOnceOnCommit) {
  Registry store(path_), other(path_);
  // Written before the batch starts, so that there is a file whose inode can be compared and a
  // value for the batch to delete.
  ASSERT_TRUE(SetDword(*store.CreateKey("Old"), "v", 1));
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  {
    platform::RegistryBatch batch(store);
    auto first = store.CreateKey("Windows\\First");
    auto second = store.CreateKey("Windows\\Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (uint32_t i = 0; i < 30; ++i) ASSERT_TRUE(SetDword(*first, "v" + std::to_string(i), i));
    ASSERT_TRUE(SetDword(*second, "w", 7));
    // Deletions are gathered like writes; the other store finds "v" gone only after the commit.
    ASSERT_TRUE(store.OpenKey("Old")->Delete("v"));
    EXPECT_EQ(first->Query("V29")->data[0], 29);  // the key sees its own changes
    {
      platform::RegistryBatch inner(store);  // joins the outer batch
      ASSERT_TRUE(SetDword(*second, "x", 8));
      // Succeeds without writing anything: the inode check below comes after it and still expects
      // the old file.
      EXPECT_TRUE(inner.Commit());
    }
    // Nothing is written before the commit.
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(other.OpenKey("Windows"), nullptr);
    EXPECT_TRUE(batch.Commit());
  }
  auto first = other.OpenKey("windows\\first");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Values().size(), 30u);
  // "x" was set inside the inner batch and reaches the file with the outer commit.
  EXPECT_EQ(other.OpenKey("Windows\\Second")->Query("x")->data[0], 8);
  EXPECT_EQ(other.OpenKey("Old")->Query("v"), nullptr);
}

TEST_F(RegistryFile, BatchGathersOnlyItsOwnThreadsWrites) {
  Registry store(path_);
  platform::RegistryBatch batch(store);
  ASSERT_TRUE(SetDword(*store.CreateKey("Mine"), "v", 1));
  std::thread other([&] { EXPECT_TRUE(SetDword(*store.CreateKey("Theirs"), "v", 2)); });
  // The join comes while the batch is still open, so an open batch must not hold a lock that other
  // writers wait for.
  other.join();
  EXPECT_NE(Registry(path_).OpenKey("Theirs"), nullptr);  // written at once
  EXPECT_EQ(Registry(path_).OpenKey("Mine"), nullptr);    // waits for the commit
  EXPECT_TRUE(batch.Commit());
  EXPECT_NE(Registry(path_).OpenKey("Mine"), nullptr);
}

TEST_F(RegistryFile, BatchIsAllOrNothing) {
  Registry store(path_);
  ASSERT_NE(store.CreateKey("K"), nullptr);
  const std::string text = ReadFileText(path_);
  {
    platform::RegistryBatch batch(store);
    auto key = store.OpenKey("K");
    ASSERT_TRUE(SetDword(*key, "a", 1));
    // The file keeps one value per line, as the expected texts in these tests show, and this name
    // contains a line break.
    EXPECT_FALSE(SetDword(*key, "bad\nname", 2));  // refused at once, not at commit
    // A folder where the temporary file belongs makes the write fail, even
    // for root.
    ASSERT_EQ(mkdir((path_ + ".tmp").c_str(), 0700), 0);
    EXPECT_FALSE(batch.Commit());
    ASSERT_EQ(rmdir((path_ + ".tmp").c_str()), 0);
  }
  // The obstacle was removed before the batch went out of scope, so a late write at its
  // destruction would show here. After a failed commit the gathered changes are dropped.
  EXPECT_EQ(ReadFileText(path_), text);
}

TEST_F(RegistryFile, ReadersWaitForAWriterHoldingTheLock) {
  Registry store(path_);
  ASSERT_TRUE(SetDword(*store.CreateKey("K"), "v", 1));
  // Opened without O_CREAT, since the write above has already made the lock file. flock treats
  // separately opened descriptors as rivals even within one process, so this one can hold up the
  // reader thread.
  const int lock = open((path_ + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    EXPECT_NE(Registry(path_).OpenKey("K"), nullptr);
    done = true;
  });
  // What a writer does under its lock: the file is briefly missing.
  ASSERT_EQ(rename(path_.c_str(), (path_ + ".moved").c_str()), 0);
  // Gives a reader that ignored the lock time to finish and be caught. On a slow machine the
  // reader may not have started yet, which can hide a fault but cannot fail a correct store.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  // The file must be back before the lock is released, or the waiting reader could find it
  // missing.
  ASSERT_EQ(rename((path_ + ".moved").c_str(), path_.c_str()), 0);
  ASSERT_EQ(flock(lock, LOCK_UN), 0);
  reader.join();
  EXPECT_TRUE(done);
  close(lock);
}

TEST_F(RegistryFile, StoreKeptAsALinkKeepsItsLink) {
  const std::string dotfiles = root_ + "/dotfiles";
  ASSERT_TRUE(fs::create_directories(dotfiles));
  ASSERT_TRUE(fs::create_directories(folder_));
  struct Case {
    const char* linkText;  // relative links resolve from the link's folder
    std::string target;
  };
  // A null text means the link holds the absolute target path. The relative one climbs two levels
  // from config/VarlowSoftware to the test's root and then enters dotfiles.
  const Case cases[] = {
      {nullptr, dotfiles + "/absolute.reg"},
      {"../../dotfiles/relative.reg", dotfiles + "/relative.reg"},
  };
  for (const Case& c : cases) {
    WriteFileText(c.target, "KVREG 1\n[K]\n\"v\"=dword:00000001\n");
    // The result is ignored because there is no link to remove in the first round.
    unlink(path_.c_str());
    ASSERT_EQ(symlink(c.linkText ? c.linkText : c.target.c_str(), path_.c_str()), 0);
    Registry store(path_);
    ASSERT_TRUE(SetDword(*store.OpenKey("K"), "v", 2));
    struct stat info {};
    ASSERT_EQ(lstat(path_.c_str(), &info), 0);
    // Renaming a new file onto the store's own path would replace the link, so the write has to go
    // to the link's target.
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.target;
    EXPECT_EQ(ReadFileText(c.target), "KVREG 1\n\n[K]\n\"v\"=dword:00000002\n");
    EXPECT_EQ(access((c.target + ".tmp").c_str(), F_OK), -1);
  }
}

TEST(RegistryMemory, KeepsValuesWithoutAFile) {
  // An empty path means no file: the values live in this object alone.
  Registry store("");
  EXPECT_EQ(store.OpenKey("K"), nullptr);
  auto key = store.CreateKey("K\\Sub");
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(SetDword(*key, "v", 5));
  EXPECT_TRUE(store.OpenKey("k")->Values().empty());  // the parent holds no values
  EXPECT_EQ(store.OpenKey("k\\sub")->Query("V")->data[0], 5);
  // In the actual string two backslashes stand side by side, which leaves an empty level name
  // between them, so the key is refused.
  EXPECT_EQ(store.CreateKey("bad\\\\path"), nullptr);
}

TEST(RegistryInstance, CanBeRoutedToAnotherStore) {
  Registry memory("");
  // The instance is a local variable here, so the routing must be undone before the test returns,
  // or it would point to a destroyed store. Null brings back the default.
  Registry::SetInstance(&memory);
  EXPECT_EQ(&Registry::Instance(), &memory);
  Registry::SetInstance(nullptr);
  EXPECT_NE(&Registry::Instance(), &memory);
  EXPECT_EQ(&Registry::Instance(), &Registry::Instance());
}

TEST(RegistryInstance, DefaultFileFollowsXdgConfigHome) {
  const std::string savedXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  struct Case {
    const char* xdg;  // null: unset
    const char* home;
    const char* expected;
  };
  // A trailing slash is not doubled, and an unset, relative or empty XDG_CONFIG_HOME falls back to
  // .config below the home folder.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/VarlowSoftware/registry.reg"},
      {"/cfg/", "/home/u", "/cfg/VarlowSoftware/registry.reg"},
      {nullptr, "/home/u", "/home/u/.config/VarlowSoftware/registry.reg"},
      {"relative", "/home/u", "/home/u/.config/VarlowSoftware/registry.reg"},
      {"", "/home/u", "/home/u/.config/VarlowSoftware/registry.reg"},
  };
  for (const Case& c : cases) {
    if (c.xdg)
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", c.home, 1);
    // The environment is read on each call; a path remembered from the first case would fail the
    // third.
    EXPECT_EQ(Registry::DefaultFilePath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace

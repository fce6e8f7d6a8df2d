/*
 * Runs the probe program twice as a process of its own on one private folder, then opens the
 * registry file it left there and reads its counter.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSettingsStore.h"
#include "framework/SettingsKeys.h"

namespace framework {

namespace {

TEST(SettingsLifetime, GlobalsReadBeforeMainAndWriteAtExit) {
  TestSettingsStore folder;  // only for its private folder
  const std::string command =
      "XDG_CONFIG_HOME='" + folder.Folder() + "' '" SETTINGS_LIFETIME_PROBE "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The first run finds no counter and writes 0 + 1, the second reads 1 and writes 2.
  ASSERT_EQ(std::system(command.c_str()), 0);
  platform::Registry store(folder.Folder() + "/VarlowSoftware/registry.reg");
  auto key = store.OpenKey("Software\\VarlowSoftware\\Kelvane\\VariousSettings");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(ReadSettingInt(key.get(), "ProbeRuns", 0, 1000, 0), 2);
}

}  // namespace

}  // namespace framework

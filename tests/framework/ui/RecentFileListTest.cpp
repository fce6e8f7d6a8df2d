/*
 * Checks the list of recently used paths, first in memory alone and then through the settings
 * store. WriteList and ReadList carry the entries to and from values named File1, File2 and so on,
 * newest first, so the store tests set up a TestSettingsStore before calling them.
 */
#include "framework/ui/RecentFileList.h"

#include <gtest/gtest.h>

#include "TestSettingsStore.h"

namespace framework::ui {
namespace {

using Paths = std::vector<std::string>;

TEST(RecentFileList, NewestFirstWithoutRepeatsUpToItsSize) {
  RecentFileList list("Kel Vane", "Recent File List", 3);
  for (const char* path : {"/a.kv", "/b.kv", "", "/c.kv", "/a.kv", "/d.kv", "/A.kv"}) {
    list.Add(path);
  }
  // "/a.kv" moved up when added again; "/A.kv" is another file here.
  EXPECT_EQ(list.Entries(), (Paths{"/A.kv", "/d.kv", "/a.kv"}));
  list.Remove(1);
  // An index past the end changes nothing.
  list.Remove(5);
  EXPECT_EQ(list.Entries(), (Paths{"/A.kv", "/a.kv"}));
  // Indexes count from 0 but the menu numbers from 1. The ampersand marks the digit as the
  // shortcut key, so one inside a path has to be doubled to show as itself.
  EXPECT_EQ(list.MenuText(1), "&2 /a.kv");
  list.Add("/R&D/x.kv");
  EXPECT_EQ(list.MenuText(0), "&1 /R&&D/x.kv");
  EXPECT_EQ(list.MenuText(3), "");
}

TEST(RecentFileList, KeptInTheFrameworkProfileOfTheSettingsStore) {
  TestSettingsStore store;
  RecentFileList list("Kel Vane", "Recent File List", 4);
  for (const char* path : {"/one.kv", "/two.kv", "/three.kv"}) list.Add(path);
  ASSERT_TRUE(list.WriteList());
  const std::string text = store.Text();
  EXPECT_NE(text.find("[Software\\VarlowSoftware\\Kel Vane\\Recent File List]"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"File1\"=\"/three.kv\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"File3\"=\"/one.kv\""), std::string::npos) << text;

  // Fewer entries later: the values of the dropped ones go.
  list.Remove(0);
  list.Remove(0);
  // "/one.kv" moves from File3 to File1, so leftover higher values would bring removed files back
  // at the next reading.
  ASSERT_TRUE(list.WriteList());
  EXPECT_EQ(store.Text().find("\"File2\""), std::string::npos) << store.Text();

  RecentFileList again("Kel Vane", "Recent File List", 4);
  again.ReadList();
  EXPECT_EQ(again.Entries(), Paths{"/one.kv"});
}

TEST(RecentFileList, ReadingSkipsGapsWrongTypesAndRepeats) {
  // File2 is a number, File3 is absent, File4 repeats File1, File5 is empty and File9 lies past
  // the list's size of 8. Reading must go on after each gap to reach File6.
  TestSettingsStore store(
      "KVREG 1\n"
      "[Software\\VarlowSoftware\\Kel Vane\\Recent File List]\n"
      "\"File1\"=\"/x.kv\"\n"
      "\"File2\"=dword:00000005\n"
      "\"File4\"=\"/x.kv\"\n"
      "\"File5\"=\"\"\n"
      "\"File6\"=\"/y.kv\"\n"
      "\"File9\"=\"/beyond.kv\"\n");
  RecentFileList list("Kel Vane", "Recent File List", 8);
  list.ReadList();
  EXPECT_EQ(list.Entries(), (Paths{"/x.kv", "/y.kv"}));
  RecentFileList none("Kel Vane", "No Such Section", 8);
  none.ReadList();
  EXPECT_TRUE(none.Entries().empty());
}

}  // namespace
}  // namespace framework::ui

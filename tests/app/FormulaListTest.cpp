/*
 * Tests that fill a plug-in folder with plug-ins, junk files, links and pipes, then check which
 * formulas ListFormulas offers, in what order, with which return value and with what messages. The
 * folder object supplies the path and collects the messages, so a test creates it first, puts its
 * files in, and only then lists. The return value is the position of the entry to preselect,
 * counted from 0, or -1 when the folder yields no formula.
 */
#include "app/shell/FormulaList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "NamedPipe.h"
#include "PluginTestFolder.h"
#include "engine/Calculator.h"
#include "engine/PluginInfo.h"
#include "framework/VarlowList.h"

using namespace app::shell;

namespace app {
namespace {

using engine::Calculator;
using engine::plugintest::PluginTestFolder;

// Walks the list in order, so that two lists can be compared whole. The cast is unchecked: every
// node handed in must be a Calculator.
std::vector<std::string> Labels(const framework::VarlowList& list) {
  std::vector<std::string> labels;
  for (auto* node = list.First(); node != nullptr; node = node->Next())
    labels.push_back(static_cast<const Calculator*>(node)->info->label);
  return labels;
}

// A plug-in folder holding only what the test links into it.
struct BareFolder : PluginTestFolder {
  // The base constructor has already run and may have put these plug-ins in the folder. The result
  // of unlink is ignored, so a name that isn't there does no harm. Folder() ends in a slash, which
  // is why names are appended directly.
  BareFolder() {
    for (const char* name : {"Minimal", "Full", "Julia", "NoEntry", "Failing"})
      unlink((Folder() + name + ".so").c_str());
  }
};

TEST(FormulaList, ListsPlainPluginFilesIgnoringCaseWithoutOptimisedCopies) {
  BareFolder folder;
  // The names try the rules one by one: A.SO the ending in capitals, X_SSE2.SO an optimised copy
  // in capitals, _sse2.so that ending with nothing before it, and c.so.bak a .so that isn't at the
  // end.
  for (const char* name : {"b.so", "A.SO", "zpower_sse2.so", "X_SSE2.SO", "readme.txt", "c.so.bak",
                           "_sse2.so", "a.so"})
    std::ofstream(folder.Folder() + name) << "x";
  const std::string f = folder.Folder();
  ASSERT_EQ(mkdir((f + "dir.so").c_str(), 0700), 0);
  // Only plain files, links followed: a pipe or a link to one would hold the
  // loader up for ever.
  NamedPipe pipe(f + "pipe.so");
  ASSERT_TRUE(pipe.Made());
  ASSERT_EQ(symlink((f + "pipe.so").c_str(), (f + "piped.so").c_str()), 0);
  ASSERT_EQ(symlink((f + "nowhere").c_str(), (f + "dangling.so").c_str()), 0);
  ASSERT_EQ(symlink((f + "b.so").c_str(), (f + "c.so").c_str()), 0);
  // A.SO and a.so differ only in case, yet both are kept, the capitals first. c.so is listed under
  // the link's own name, not as b.so.
  EXPECT_EQ(ListPluginFiles(f),
            (std::vector<std::string>{f + "A.SO", f + "a.so", f + "b.so", f + "c.so"}));
  EXPECT_TRUE(ListPluginFiles(f + "missing/").empty());
}

TEST(FormulaList, APipeNamedLikeAPluginIsNeverOpened) {
  BareFolder folder;
  NamedPipe classic(folder.Folder() + "Mandelbrot.so");
  ASSERT_TRUE(classic.Made());
  folder.Link(ZPOWER_PLUGIN, folder.Folder() + "Zpower.so");
  framework::VarlowList list;
  ListFormulas(list, nullptr);
  // Stops here on a short list, because First() is dereferenced next.
  ASSERT_GE(list.Count(), 2);
  EXPECT_EQ(static_cast<const Calculator*>(list.First())->info->pluginName, "Zpower");
  // A document naming the classic formula finds no file to load either.
  EXPECT_EQ(engine::ResolvePluginName("Mandelbrot"), "");
  // Asked only after the listing and the name lookup have both had their chance to open the pipe.
  EXPECT_FALSE(classic.WasOpened());
  EXPECT_TRUE(folder.messages.empty());
}

TEST(FormulaList, ManyRefusedFilesAreNamedInOneMessage) {
  BareFolder folder;
  folder.Link(ZPOWER_PLUGIN, folder.Folder() + "Zpower.so");
  // files is the total of refused files in the folder, last the end of the names with the text
  // after them. At most ten names are printed: 11 files leave 11 - 10 = 1 uncounted by name, 300
  // leave 290.
  const struct {
    int files;
    const char* last;
  } cases[] = {{2, "junk001.so\n\nPlease delete"},
               {10, "junk009.so\n\nPlease delete"},
               {11, "junk009.so\nand 1 more.\n\nPlease delete"},
               {300, "junk009.so\nand 290 more.\n\nPlease delete"}};
  // Kept across the cases, so files pile up: the second case adds 8 to the 2 already there. The
  // cases must therefore stay in rising order.
  int made = 0;
  for (const auto& c : cases) {
    for (; made < c.files; ++made) {
      const std::string number = std::to_string(made);
      // Pads to three digits so that sorting by name follows the numbers: 7 becomes junk007.so.
      // From 1000 on, the unsigned subtraction would wrap around.
      const std::string name = "junk" + std::string(3 - number.size(), '0') + number + ".so";
      std::ofstream(folder.Folder() + name) << "not a library";
    }
    folder.messages.clear();
    framework::VarlowList list;
    ListFormulas(list, nullptr);
    EXPECT_EQ(static_cast<const Calculator*>(list.First())->info->pluginName, "Zpower");
    ASSERT_EQ(folder.messages.size(), 1u) << c.files;
    const std::string& text = folder.messages.front();
    // rfind from position 0 can match only at the very start, so a result of 0 means the text
    // begins this way.
    EXPECT_EQ(
        text.rfind("Kel Vane could not use " + std::to_string(c.files) +
                       " files of its plug-in folder\n" + folder.Folder() + ":\n\njunk000.so\n",
                   0),
        0u)
        << text;
    EXPECT_NE(text.find(c.last), std::string::npos) << text;
    // junk010.so is the eleventh name, the first that must be left to the count.
    EXPECT_EQ(text.find("junk010.so"), std::string::npos) << text;
  }
}

TEST(FormulaList, TheClassicFormulaComesFirstAndTheOptimisedCopyIsIgnored) {
  BareFolder folder;
  folder.Link(CLASSIC_PLUGIN_FILE, folder.Folder() + "Mandelbrot.so");
  folder.Link(ZPOWER_PLUGIN, folder.Folder() + "Zpower.so");
  // The same plug-in under an optimised copy's name: if it were listed, Zpower's equations would
  // appear twice and the count below would fail.
  folder.Link(ZPOWER_PLUGIN, folder.Folder() + "zpower_sse2.so");
  framework::VarlowList list;
  EXPECT_EQ(ListFormulas(list, nullptr), 0);
  framework::VarlowList zpower;
  // Reads the equations straight from the plug-in, so the expected labels need not be written out
  // here.
  engine::AddPluginEquations(folder.Folder() + "Zpower.so", zpower, nullptr, nullptr);
  ASSERT_GE(zpower.Count(), 2);
  auto expected = Labels(zpower);
  expected.insert(expected.begin(), "Mandelbrot");
  EXPECT_EQ(Labels(list), expected);
  std::vector<std::string> names;
  for (auto* node = list.First(); node != nullptr; node = node->Next())
    names.push_back(static_cast<const Calculator*>(node)->info->pluginName);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Zpower"), zpower.Count());
  EXPECT_TRUE(folder.messages.empty());
}

TEST(FormulaList, BrokenPluginsAreReportedAndLeftOutAndTheActiveFormulaIsPreselected) {
  PluginTestFolder folder(true);
  // With no active formula, 3 is the place of Mandelbrot after Cubed, Squared and Julia. Full
  // supplies the first two labels.
  framework::VarlowList list;
  // Failing, Full, Julia, Mandelbrot, Minimal, NoEntry.
  EXPECT_EQ(ListFormulas(list, nullptr), 3);
  EXPECT_EQ(Labels(list),
            (std::vector<std::string>{"Cubed", "Squared", "Julia", "Mandelbrot", "Minimal"}));
  // Failing's constructor and NoEntry's missing entry, in one message.
  ASSERT_EQ(folder.messages.size(), 1u);
  EXPECT_NE(folder.messages[0].find("\nFailing.so\nNoEntry.so\n"), std::string::npos);

  Calculator active;
  ASSERT_TRUE(active.info->Bind("Full", 1, "Squared"));
  framework::VarlowList again;
  // Squared is the second entry of the whole list, hence 1; the first is Cubed from the same
  // plug-in.
  EXPECT_EQ(ListFormulas(again, &active), 1);
}

TEST(FormulaList, OneRefusedFileKeepsItsOwnMessage) {
  BareFolder folder;
  const std::string noEntry = folder.Folder() + "NoEntry.so";
  const std::string broken = folder.Folder() + "Broken.so";
  folder.Link(engine::plugintest::TestPluginFile("NoEntry"), noEntry);
  framework::VarlowList first;
  ListFormulas(first, nullptr);
  ASSERT_EQ(folder.messages.size(), 1u);
  EXPECT_EQ(folder.messages[0].rfind(
                "Couldn't find required entry point in the Kel\nVane plug-in '" + noEntry + "'", 0),
            0u);

  // The first refused file has to go before the next listing, since two together would give the
  // summary message instead.
  unlink(noEntry.c_str());
  std::ofstream(broken) << "not a library";
  folder.messages.clear();
  framework::VarlowList second;
  ListFormulas(second, nullptr);
  EXPECT_EQ(folder.messages, std::vector<std::string>{"Couldn't load Kel Vane plugin:\n" + broken});
}

TEST(FormulaList, WithNothingLoadableTheBuiltInFormulaIsOffered) {
  for (bool empty : {true, false}) {
    BareFolder folder;
    if (!empty) {
      // A plug-in without its entry point takes the classic formula's file name, so that file
      // exists but can't be used.
      folder.Link(engine::plugintest::TestPluginFile("NoEntry"), folder.Folder() + "Mandelbrot.so");
      std::ofstream(folder.Folder() + "Broken.so") << "not a library";
    }
    framework::VarlowList list;
    // The list still gets one entry, although the return value is -1.
    EXPECT_EQ(ListFormulas(list, nullptr), -1);
    ASSERT_EQ(list.Count(), 1);
    const auto& info = *static_cast<Calculator*>(list.First())->info;
    EXPECT_EQ(info.displayName, "Internal Mandelbrot");
    EXPECT_EQ(info.description, engine::PluginInfo::kBuiltInDescription);
    // An empty folder is no cause for a message; the two refused files share one.
    EXPECT_EQ(folder.messages.size(), empty ? 0u : 1u);
  }
}

}  // namespace
}  // namespace app

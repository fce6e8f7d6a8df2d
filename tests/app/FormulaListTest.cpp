#include "app/FormulaList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "PluginTestFolder.h"
#include "engine/Calculator.h"
#include "engine/PluginInfo.h"
#include "framework/VarlowList.h"

namespace app {
namespace {

using engine::Calculator;
using engine::plugintest::PluginTestFolder;

std::vector<std::string> Labels(const framework::VarlowList& list) {
  std::vector<std::string> labels;
  for (auto* node = list.First(); node != nullptr; node = node->Next())
    labels.push_back(static_cast<const Calculator*>(node)->info->label);
  return labels;
}

// A plug-in folder holding only what the test links into it.
struct BareFolder : PluginTestFolder {
  BareFolder() {
    for (const char* name : {"Minimal", "Full", "Julia", "NoEntry", "Failing"})
      unlink((Folder() + name + ".so").c_str());
  }
};

TEST(FormulaList, ListsPluginFilesIgnoringCaseWithoutFoldersOrOptimisedCopies) {
  BareFolder folder;
  for (const char* name : {"b.so", "A.SO", "zpower_sse2.so", "X_SSE2.SO", "readme.txt", "c.so.bak",
                           "_sse2.so", "a.so"})
    std::ofstream(folder.Folder() + name) << "x";
  ASSERT_EQ(mkdir((folder.Folder() + "dir.so").c_str(), 0700), 0);
  const std::string f = folder.Folder();
  EXPECT_EQ(ListPluginFiles(f), (std::vector<std::string>{f + "A.SO", f + "a.so", f + "b.so"}));
  EXPECT_TRUE(ListPluginFiles(f + "missing/").empty());
}

TEST(FormulaList, TheClassicFormulaComesFirstAndTheOptimisedCopyIsIgnored) {
  BareFolder folder;
  folder.Link(CLASSIC_PLUGIN_FILE, folder.Folder() + "Mandelbrot.so");
  folder.Link(ZPOWER_PLUGIN, folder.Folder() + "Zpower.so");
  folder.Link(ZPOWER_PLUGIN, folder.Folder() + "zpower_sse2.so");
  framework::VarlowList list;
  EXPECT_EQ(ListFormulas(list, nullptr), 0);
  framework::VarlowList zpower;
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
  framework::VarlowList list;
  // Failing, Full, Julia, Mandelbrot, Minimal, NoEntry.
  EXPECT_EQ(ListFormulas(list, nullptr), 3);
  EXPECT_EQ(Labels(list),
            (std::vector<std::string>{"Cubed", "Squared", "Julia", "Mandelbrot", "Minimal"}));
  ASSERT_EQ(folder.messages.size(), 2u);  // Failing's constructor, NoEntry's missing entry
  EXPECT_NE(folder.messages[1].find("NoEntry.so"), std::string::npos);

  Calculator active;
  ASSERT_TRUE(active.info->Bind("Full", 1, "Squared"));
  framework::VarlowList again;
  EXPECT_EQ(ListFormulas(again, &active), 1);
}

TEST(FormulaList, WithNothingLoadableTheBuiltInFormulaIsOffered) {
  for (bool empty : {true, false}) {
    BareFolder folder;
    if (!empty) {
      folder.Link(engine::plugintest::TestPluginFile("NoEntry"), folder.Folder() + "Mandelbrot.so");
      std::ofstream(folder.Folder() + "Broken.so") << "not a library";
    }
    framework::VarlowList list;
    EXPECT_EQ(ListFormulas(list, nullptr), -1);
    ASSERT_EQ(list.Count(), 1);
    const auto& info = *static_cast<Calculator*>(list.First())->info;
    EXPECT_EQ(info.displayName, "Internal Mandelbrot");
    EXPECT_EQ(info.description, engine::PluginInfo::kBuiltInDescription);
    EXPECT_EQ(folder.messages.size(), empty ? 0u : 2u);
  }
}

}  // namespace
}  // namespace app

#include "framework/ui/FileDialogs.h"

#include <gtest/gtest.h>

#include "ScriptedFileDialogs.h"

namespace framework::ui {
namespace {

TEST(FileDialogs, ConvertsTheProgramsFilterForm) {
  const struct {
    const char* filter;
    std::vector<std::string> expected;
  } cases[] = {
      {"Kel Vane documents (*.kv)|*.kv|All files (*.*)|*.*||",
       {"Kel Vane documents (*.kv)", "All files (*)"}},
      {"Pictures|*.bmp;*.png||", {"Pictures (*.bmp *.png)"}},
      {"Pictures (*.jpg)|*.bmp||", {"Pictures (*.bmp)"}},  // the pattern part decides
      {"Movies|*.kvz", {"Movies (*.kvz)"}},                // no closing "||"
      {"Odd| ||", {"Odd (*)"}},
      {"", {}},
      {"||", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertFileFilter(c.filter), c.expected) << c.filter;
}

TEST(FileDialogs, SplitsTheInitialPath) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/home/u/a.kv", "/home/u", "a.kv"}, {"/a.kv", "/", "a.kv"}, {"a.kv", "", "a.kv"},
      {"/home/u/", "/home/u", ""},         {"", "", ""},
  };
  for (const auto& c : cases) {
    std::string folder = "x", name = "x";
    SplitInitialPath(c.path, &folder, &name);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(FileDialogs, TheDefaultServiceCanBeRouted) {
  ScriptedFileDialogs script;
  script.Answer("/chosen.bmp");
  SetDefaultFileDialogs(&script);
  FileDialogRequest request;
  request.fileName = "/pics/start.bmp";
  EXPECT_EQ(RunFileDialog(DefaultFileDialogs(), request), "/chosen.bmp");
  EXPECT_EQ(RunFileDialog(DefaultFileDialogs(), request), std::nullopt);  // script used up
  EXPECT_EQ(script.requests.at(0).initialFolder, "/pics");
  SetDefaultFileDialogs(nullptr);
  EXPECT_NE(&DefaultFileDialogs(), &script);
}

}  // namespace
}  // namespace framework::ui

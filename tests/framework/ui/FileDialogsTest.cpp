/*
 * Checks what surrounds a file dialog without opening one: the filter conversion, the splitting of
 * a start path, and the choice of service and start folder. ScriptedFileDialogs stands in for the
 * desktop; it records each request as RunFileDialog completed it and returns the queued answers,
 * then nullopt as if cancelled. The default service and the environment are shared by the process,
 * so the tests that change them put them back.
 */
#include "framework/ui/FileDialogs.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <filesystem>

#include "ScriptedFileDialogs.h"
#include "TempFolder.h"

namespace framework::ui {
namespace {

// The input alternates labels and patterns between bars. Patterns move into parentheses with
// spaces for semicolons, replacing those the label had; "*.*" and a blank pattern both become "*".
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
    // Both start as "x" so that an output left untouched fails the rows that expect an empty
    // string.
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
  // The script is a local object, so the default must let go of it before the test returns.
  SetDefaultFileDialogs(nullptr);
  EXPECT_NE(&DefaultFileDialogs(), &script);
}

// A dialog whose caller names no folder opens where the user last chose a
// file, or in the documents folder, or at home; never in the working folder.
TEST(FileDialogs, WithoutAFolderTheDialogStartsWhereTheUserWorks) {
  TempFolder home("dialogs");
  const std::string documents = home / "Documents", pictures = home / "pictures";
  std::filesystem::create_directories(documents);
  std::filesystem::create_directories(pictures);
  const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
  // Home and settings both point into the temporary folder, so the user's real folders and
  // remembered choice play no part.
  qputenv("HOME", QByteArray::fromStdString(home.Path()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home / ".config"));

  ScriptedFileDialogs script;
  FileDialogRequest request;
  request.fileName = "/elsewhere/a.kv";
  // This one answer makes pictures the last used folder. The later runs have no answer left, and a
  // cancelled dialog must not change what is remembered.
  script.Answer(pictures + "/chosen.kv");
  RunFileDialog(script, request);
  EXPECT_EQ(script.requests.back().initialFolder, "/elsewhere");  // the caller's own
  for (const char* name : {"Untitled.kv", "", "relative/b.kv"}) {
    request.fileName = name;
    RunFileDialog(script, request);
    EXPECT_EQ(script.requests.back().initialFolder, pictures) << name;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "relative/b.kv" leaves "b.kv".
    EXPECT_EQ(script.requests.back().fileName,
              std::string(name).substr(std::string(name).rfind('/') + 1));
  }
  request.fileName = "Untitled.kv";
  // Removing the empty folders one after the other forces each fallback in turn: last used, then
  // documents, then home.
  std::filesystem::remove(pictures);
  RunFileDialog(script, request);
  EXPECT_EQ(script.requests.back().initialFolder, documents);
  std::filesystem::remove(documents);
  RunFileDialog(script, request);
  EXPECT_EQ(script.requests.back().initialFolder, home.Path());

  qputenv("HOME", savedHome);
  qputenv("XDG_CONFIG_HOME", savedConfig);
}

}  // namespace
}  // namespace framework::ui

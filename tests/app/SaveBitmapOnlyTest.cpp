// "Save &Bitmap Only..." and "Save As &Wallpaper": the proposed name, the
// remembered folder, the plain and run-length coded files and the virtual
// screen's whole grid (decoded by Pillow), the failures' messages, and the
// desktop's wallpaper setting through a stand-in for gsettings.
#include "app/SaveBitmapOnly.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "DocumentTestSupport.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/WallpaperSetter.h"
#include "engine/IterDataBase.h"
#include "framework/SettingsKeys.h"

namespace app {
namespace {

using framework::ui::FileDialogRequest;

// What Pillow makes of the file against the expected RGB rows; "" when they
// agree, else the oracle's complaint. *description gets its mode line.
std::string PillowDisagrees(const std::string& path, const std::string& expectedRgb, int width,
                            int height, std::string* description = nullptr) {
  const std::string raw = path + ".rgb";
  WriteFileText(raw, expectedRgb);
  const std::string command = std::string("/usr/bin/python3 '") + BITMAP_ORACLE + "' '" + path +
                              "' '" + raw + "' " + std::to_string(width) + " " +
                              std::to_string(height) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "no oracle";
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  const size_t newline = output.find('\n');
  if (description) *description = output.substr(0, newline);
  return status == 0 ? std::string() : output;
}

// The picture's rows top-down as RGB through its colour table.
std::string ExpectedRgb(framework::AbstractBitmap& bitmap) {
  std::string rgb;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      uint8_t bgr[4];
      bitmap.GetPixelRGB(bgr, x, y);
      rgb += char(bgr[2]);
      rgb += char(bgr[1]);
      rgb += char(bgr[0]);
    }
  }
  return rgb;
}

uint32_t Field(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

void PaintColourTable(framework::AbstractBitmap* bitmap) {
  framework::ColourTableEntry table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 37) & 0xff), 0};
  bitmap->SetColourTable(table, 256);
}

std::string Remembered() {
  const auto key = framework::OpenSettingsKey("VariousSettings");
  return framework::ReadSettingText(key.get(), "BitmapName", 1000, "<none>");
}

void Remember(const std::string& path) {
  const auto key = framework::CreateSettingsKey("VariousSettings");
  framework::WriteSettingText(key.get(), "BitmapName", path);
}

class SaveBitmap : public ::testing::Test {
 protected:
  SaveBitmap() { framework::ui::SetDefaultFileDialogs(&dialogs); }
  ~SaveBitmap() override { framework::ui::SetDefaultFileDialogs(nullptr); }

  TestSettingsStore settings;
  TempFolder folder{"savebitmap"};
  ScriptedUserMessages messages;
  framework::ui::ScriptedFileDialogs dialogs;
};

TEST(ProposedBitmapName, FollowsTheRememberedFolderAndTheDocumentsName) {
  struct Case {
    const char* remembered;
    const char* document;
    const char* proposed;
  };
  const Case cases[] = {
      {"/pics/x.bmp", "/a/b.kv", "/pics/b.bmp"},
      {"/pics/", "/a/b.kv", "/pics/b.bmp"},
      {"/pics/x.bmp", "", "/pics/x.bmp"},
      {"/pics/", "", "/pics/Untitled.bmp"},
      {"", "", "Untitled.bmp"},
      {"", "/a/b.kv", "b.bmp"},
      {"/pics/x.bmp", "/a/b", "/pics/b.bmp"},
      {"/my.pics/x.bmp", "/a/b", "/my.pics/b.bmp"},  // a dot in a folder is no extension
      {"/pics/x.bmp", "/a/b.c.kv", "/pics/b.c.bmp"},
      {"/pics/x.bmp", "/a/.kv", "/pics/.bmp"},  // the name is the extension alone
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProposedBitmapName(c.remembered, c.document), c.proposed)
        << c.remembered << " | " << c.document;
}

TEST_F(SaveBitmap, NamedDocumentSavesThePictureAndRemembersTheFolder) {
  CZephonDoc doc;
  doctest::Calculate(doc, 37, 21);
  PaintColourTable(doc.DisplayBitmap());
  doc.SetPathName(folder / "sea.kv", false);
  Remember("/elsewhere/old.bmp");
  const std::string path = folder / "chosen.bmp";
  dialogs.Answer(path);

  SaveBitmapOnly(nullptr, doc, *doc.DisplayBitmap());

  ASSERT_EQ(dialogs.requests.size(), 1u);
  const FileDialogRequest& request = dialogs.requests[0];
  EXPECT_FALSE(request.open);
  EXPECT_EQ(request.title, "Save Bitmap As");
  EXPECT_EQ(request.initialFolder, "/elsewhere");
  EXPECT_EQ(request.fileName, "sea.bmp");
  EXPECT_EQ(request.defaultExtension, "bmp");
  EXPECT_EQ(request.filter,
            "Bitmap Files (*.bmp)|*.bmp|Compressed Bitmap Files (*.bmp)|*.bmp|All Files "
            "(*.*)|*.*||");
  EXPECT_TRUE(request.flags & framework::ui::kOverwritePrompt);
  EXPECT_EQ(Remembered(), folder.Path() + "/");
  EXPECT_TRUE(messages.shown.empty());

  const std::string bytes = ReadFileText(path);
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(Field(bytes, 30), 0u);  // uncompressed
  EXPECT_EQ(Field(bytes, 10), 14u + 40u + 1024u) << "no block before the pixels";
  std::string mode;
  EXPECT_EQ(PillowDisagrees(path, ExpectedRgb(*doc.DisplayBitmap()), 37, 21, &mode), "");
  EXPECT_EQ(mode.substr(0, 1), "P");
}

TEST_F(SaveBitmap, SecondFilterWritesRunLengthCodedAndAnUnnamedDocumentRemembersThePath) {
  CZephonDoc doc;
  doctest::Calculate(doc, 64, 9);
  PaintColourTable(doc.DisplayBitmap());
  const std::string path = folder / "packed.bmp";
  dialogs.Answer(path, 2);

  SaveBitmapOnly(nullptr, doc, *doc.DisplayBitmap());

  EXPECT_EQ(dialogs.requests.at(0).fileName, "Untitled.bmp");
  EXPECT_EQ(Remembered(), path);
  const std::string bytes = ReadFileText(path);
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(Field(bytes, 30), 1u);  // BI_RLE8
  EXPECT_EQ(PillowDisagrees(path, ExpectedRgb(*doc.DisplayBitmap()), 64, 9), "");
}

TEST_F(SaveBitmap, TrueColourPictureIsWrittenInTrueColour) {
  CZephonDoc doc;
  doctest::Calculate(doc, 19, 7);
  framework::AbstractBitmap* bitmap = doc.DisplayBitmap();
  ASSERT_TRUE(bitmap->Create(19, 7, 4));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 19; ++x) bitmap->SetPixelRGB(x, y, uint8_t(x * 13), uint8_t(y * 31), 200);
  const std::string path = folder / "deep.bmp";
  dialogs.Answer(path);
  SaveBitmapOnly(nullptr, doc, *bitmap);
  std::string mode;
  EXPECT_EQ(PillowDisagrees(path, ExpectedRgb(*bitmap), 19, 7, &mode), "");
  EXPECT_EQ(mode.substr(0, 3), "RGB");
}

TEST_F(SaveBitmap, VirtualScreenWritesTheWholeGridAtEightBits) {
  CZephonDoc doc;
  engine::IterDataInterface* grid = doc.Grid();
  // A grid of 50 x 40 behind a picture of 20 x 15, in true colour.
  grid->SetVirtualScreen(true, 50, 40, 20, 15);
  doc.SyncGridSize();
  engine::FractalLocation& location = doc.Location();
  const auto* base = static_cast<const engine::IterDataBase*>(grid);
  ASSERT_EQ(base->Width(), 50);
  ASSERT_EQ(base->Height(), 40);
  engine::IterDataHolder& grids = doc.Grids();
  const int cap = grid->IsInt() ? grids.IntGrid()->Cap() : grids.ShortGrid()->Cap();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      doc.GetCalculator().CalcGridPixel(grids, location, x, y, location.precisionBits, cap);
  grid->MarkComplete();
  framework::AbstractBitmap* bitmap = doc.DisplayBitmap();
  ASSERT_TRUE(bitmap->Create(20, 15, 4));
  bitmap->SetPaletteMode(true);

  const std::string path = folder / "virtual.bmp";
  dialogs.Answer(path, 2);
  SaveBitmapOnly(nullptr, doc, *bitmap);

  // Each cell's colour as the grid itself shows it.
  const framework::ColourTableEntry* colours = bitmap->GetColourTable();
  std::string expected;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) {
      const int index = grid->PaletteIndexAt(x, y);
      ASSERT_GE(index, 0);
      expected += char(colours[index].red);
      expected += char(colours[index].green);
      expected += char(colours[index].blue);
    }
  }
  std::string mode;
  EXPECT_EQ(PillowDisagrees(path, expected, 50, 40, &mode), "");
  EXPECT_EQ(mode.substr(0, 1), "P");
  const std::string bytes = ReadFileText(path);
  EXPECT_EQ(Field(bytes, 30), 1u);
  EXPECT_EQ(bytes[28], 8);  // bits per pixel
}

TEST_F(SaveBitmap, CancelWritesNothingAndFailureSaysSo) {
  CZephonDoc doc;
  doctest::Calculate(doc, 8, 8);
  Remember("/kept/x.bmp");
  dialogs.Answer(std::nullopt);
  SaveBitmapOnly(nullptr, doc, *doc.DisplayBitmap());
  EXPECT_EQ(Remembered(), "/kept/x.bmp");
  EXPECT_TRUE(messages.shown.empty());

  // A folder that cannot exist: its parent is a file. The message says so.
  WriteFileText(folder / "plain", "x");
  dialogs.Answer(folder / "plain/x.bmp");
  SaveBitmapOnly(nullptr, doc, *doc.DisplayBitmap());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error saving bitmap\nA part of the path "
                                                       "is not a folder."});

  // A name of another picture type is refused in the dialog: what is written
  // is a BMP, under a name that says so.
  messages.shown.clear();
  dialogs.Answer(folder / "pic.png");
  dialogs.Answer(folder / "pic.BMP");
  SaveBitmapOnly(nullptr, doc, *doc.DisplayBitmap());
  EXPECT_EQ(dialogs.refused, std::vector<std::string>{folder / "pic.png"});
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Save Bitmap Only writes BMP pictures: "
                                                       "give the file a name ending in \".bmp\"."});
  EXPECT_FALSE(std::filesystem::exists(folder / "pic.png"));
  EXPECT_EQ(ReadFileText(folder / "pic.BMP").substr(0, 2), "BM");
}

// Notes the paths it is given and answers as told.
class RecordingSetter : public WallpaperSetter {
 public:
  RecordingSetter() { SetInstance(this); }
  ~RecordingSetter() override { SetInstance(nullptr); }
  Result SetWallpaper(const std::string& path) override {
    paths.push_back(path);
    return answer;
  }
  std::vector<std::string> paths;
  Result answer = Result::kSet;
};

// $HOME for one test.
class HomeFolder {
 public:
  explicit HomeFolder(const std::string& path) {
    const char* home = std::getenv("HOME");
    if (home) saved_ = home;
    setenv("HOME", path.c_str(), 1);
  }
  ~HomeFolder() {
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(SaveBitmap, WallpaperIsWrittenToTheDocumentsFolderAndHandedOn) {
  HomeFolder home(folder.Path());
  CZephonDoc doc;
  doctest::Calculate(doc, 30, 20);
  PaintColourTable(doc.DisplayBitmap());
  RecordingSetter setter;
  using Result = WallpaperSetter::Result;
  const struct {
    Result answer;
    const char* message;
  } cases[] = {
      {Result::kSet, nullptr},
      {Result::kFailed, "Setting new wallpaper failed."},
      {Result::kUnsupported, "Kel Vane cannot set the wallpaper of this desktop."},
  };
  const std::string expectedPath = folder.Path() + "/Documents/Kel Vane/KVWallPaper.bmp";
  ASSERT_EQ(WallpaperPath(), expectedPath);
  for (const auto& c : cases) {
    messages.shown.clear();
    setter.paths.clear();
    setter.answer = c.answer;
    SaveAsWallpaper(nullptr, *doc.DisplayBitmap(), &doc.Grid()->PaintLock());
    EXPECT_EQ(setter.paths, std::vector<std::string>{expectedPath});
    if (c.message) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text.rfind(c.message, 0), 0u) << messages.shown[0].text;
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
    const std::string bytes = ReadFileText(expectedPath);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(Field(bytes, 30), 0u);  // never compressed
    EXPECT_EQ(PillowDisagrees(expectedPath, ExpectedRgb(*doc.DisplayBitmap()), 30, 20), "");
  }
}

TEST_F(SaveBitmap, WallpaperThatCannotBeSavedLeavesTheDesktopAlone) {
  WriteFileText(folder / "file", "x");
  HomeFolder home(folder / "file");  // no folder can be made below a file
  CZephonDoc doc;
  doctest::Calculate(doc, 8, 8);
  RecordingSetter setter;
  SaveAsWallpaper(nullptr, *doc.DisplayBitmap());
  EXPECT_TRUE(setter.paths.empty());
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Couldn't save wallpaper to your documents directory."});
}

// A stand-in for gsettings that notes its arguments, one a line with a blank
// line after each run, and exits with the code given per run.
std::string FakeGsettings(const TempFolder& folder, const std::string& exitCodes) {
  const std::string script = folder / "gsettings";
  WriteFileText(script,
                "#!/bin/sh\n"
                "n=$(cat '" +
                    folder / "runs" +
                    "' 2>/dev/null || echo 0)\n"
                    "echo $((n + 1)) > '" +
                    folder / "runs" +
                    "'\n"
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                    folder / "log" +
                    "'\n"
                    "echo >> '" +
                    folder / "log" +
                    "'\n"
                    "set -- " +
                    exitCodes +
                    "\n"
                    "shift $n\n"
                    "exit ${1:-0}\n");
  chmod(script.c_str(), 0700);
  return script;
}

// The GVariant text form of a string read back.
std::string Unquoted(const std::string& value) {
  std::string text;
  if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') return "<not quoted>";
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\') ++i;
    text += value[i];
  }
  return text;
}

TEST(DesktopWallpaperSetter, GnomeGetsTheFileUriThroughGsettings) {
  TempFolder folder("gsettings");
  const std::string picture = "/home/u/Documents/Kel Vane/it's.bmp";
  const std::string gsettings = FakeGsettings(folder, "0 0");
  DesktopWallpaperSetter setter("ubuntu:GNOME", gsettings);
  EXPECT_EQ(setter.SetWallpaper(picture), WallpaperSetter::Result::kSet);
  const std::string log = ReadFileText(folder / "log");
  const size_t valueStart = log.find("picture-uri\n") + std::strlen("picture-uri\n");
  const std::string value = log.substr(valueStart, log.find('\n', valueStart) - valueStart);
  EXPECT_EQ(log.substr(0, valueStart), "set\norg.gnome.desktop.background\npicture-uri\n");
  EXPECT_EQ(QUrl(QString::fromStdString(Unquoted(value))).toLocalFile().toStdString(), picture);
  EXPECT_NE(log.find("\npicture-uri-dark\n" + value + "\n"), std::string::npos) << log;
}

TEST(DesktopWallpaperSetter, FailuresAndOtherDesktops) {
  struct Case {
    const char* desktop;
    const char* exitCodes;
    bool withProgram;
    WallpaperSetter::Result result;
    int runs;
  };
  using Result = WallpaperSetter::Result;
  const Case cases[] = {
      {"GNOME", "1", true, Result::kFailed, 1},
      {"GNOME", "0 1", true, Result::kSet, 2},  // no dark style on older desktops
      {"KDE", "0", true, Result::kUnsupported, 0},
      {"", "0", true, Result::kUnsupported, 0},
      {"X-Cinnamon:GNOMEish", "0", true, Result::kUnsupported, 0},
      {"GNOME", "0", false, Result::kUnsupported, 0},
  };
  for (const Case& c : cases) {
    TempFolder folder("gsettings");
    const std::string gsettings = FakeGsettings(folder, c.exitCodes);
    DesktopWallpaperSetter setter(c.desktop, c.withProgram ? gsettings : "");
    EXPECT_EQ(setter.SetWallpaper("/tmp/x.bmp"), c.result) << c.desktop << " " << c.exitCodes;
    const std::string runs = ReadFileText(folder / "runs");
    EXPECT_EQ(runs.empty() ? 0 : std::stoi(runs), c.runs) << c.desktop << " " << c.exitCodes;
  }
}

}  // namespace
}  // namespace app

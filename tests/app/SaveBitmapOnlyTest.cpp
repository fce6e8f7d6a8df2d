// "Save &Bitmap Only..." and "Save As &Wallpaper": the proposed name, the
// remembered folder, the plain and run-length coded files and the virtual
// screen's whole grid (decoded by Pillow), the failures' messages, and the
// desktop's wallpaper setting through stand-ins for each desktop's settings program.
#include "app/SaveBitmapOnly.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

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
  // The oracle is a separate Python process, so the expected rows travel through a file of their
  // own beside the picture. It is handed both paths, then the width and the height, because raw
  // RGB bytes carry no dimensions.
  const std::string raw = path + ".rgb";
  WriteFileText(raw, expectedRgb);
  // Single quotes keep a path with spaces, such as the wallpaper's, as one argument. Folding the
  // error stream into the output lets a Python traceback come back as the complaint.
  const std::string command = std::string("/usr/bin/python3 '") + BITMAP_ORACLE + "' '" + path +
                              "' '" + raw + "' " + std::to_string(width) + " " +
                              std::to_string(height) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "no oracle";
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // The verdict rests on the exit status alone; what was printed serves only as the description or
  // the complaint. All output must be read before this, since closing the pipe waits for the
  // process.
  const int status = pclose(pipe);
  // Without a newline this is npos, and the description below becomes the whole output.
  const size_t newline = output.find('\n');
  if (description) *description = output.substr(0, newline);
  return status == 0 ? std::string() : output;
}

// The picture's rows top-down as RGB through its colour table.
std::string ExpectedRgb(framework::AbstractBitmap& bitmap) {
  // The result is packed without row padding: a picture of 37 x 21 gives 37 * 21 * 3 = 2331 bytes.
  std::string rgb;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // GetPixelRGB fills in blue, green, red order, so the bytes are appended in reverse to give
      // RGB. The fourth byte is not used.
      uint8_t bgr[4];
      bitmap.GetPixelRGB(bgr, x, y);
      rgb += char(bgr[2]);
      rgb += char(bgr[1]);
      rgb += char(bgr[0]);
    }
  }
  return rgb;
}

// Reads a 32-bit header field in the machine's own byte order, which must be little-endian to
// match a BMP. The copy avoids an unaligned read, as the fields at offsets 10 and 30 do not lie on
// multiples of four. The caller must make sure that offset + 4 bytes exist.
uint32_t Field(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Gives all 256 entries different colours whose three components run differently, so swapped
// channels or a shifted index show up in the comparison. Entry 10, for example, is 10, 245 and 370
// & 0xff = 114.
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

// Creates the key instead of merely opening it, because a test may call this before anything has
// been stored.
void Remember(const std::string& path) {
  const auto key = framework::CreateSettingsKey("VariousSettings");
  framework::WriteSettingText(key.get(), "BitmapName", path);
}

// Installs the scripted dialogs as the program's default for the length of a test. The members
// exist before the constructor's body runs and outlive the destructor's body, so the default does
// not point at a destroyed object.
class SaveBitmap : public ::testing::Test {
 protected:
  SaveBitmap() { framework::ui::SetDefaultFileDialogs(&dialogs); }
  ~SaveBitmap() override { framework::ui::SetDefaultFileDialogs(nullptr); }

  TestSettingsStore settings;
  TempFolder folder{"savebitmap"};
  ScriptedUserMessages messages;
  framework::ui::ScriptedFileDialogs dialogs;
};

// The folder comes from the remembered path and the name from the document, with only its last
// extension replaced: "/pics/x.bmp" and "/a/b.c.kv" give "/pics/" + "b.c" + ".bmp". Without a
// document name the remembered file name is kept, and "Untitled.bmp" steps in when there is none.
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
  // The remembered file's name differs from the document's, so the request shows which part came
  // from where: the folder "/elsewhere" from here, "sea.bmp" from the document.
  Remember("/elsewhere/old.bmp");
  const std::string path = folder / "chosen.bmp";
  dialogs.Answer(path);

  SaveBitmapOnly(nullptr, doc, *doc.DisplayBitmap());

  // This has to stop the test on failure, as the next line indexes the first request.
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
  // For a named document just the folder is kept, with its closing slash. The next proposal then
  // takes its file name from whatever document is open at that time.
  EXPECT_EQ(Remembered(), folder.Path() + "/");
  EXPECT_TRUE(messages.shown.empty());

  const std::string bytes = ReadFileText(path);
  // 54 bytes are the 14-byte file header and the 40-byte info header; the field reads below need
  // them to be there.
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(Field(bytes, 30), 0u);  // uncompressed
  // The pixel data starts at 1078: both headers, then a colour table of 256 entries of four bytes.
  EXPECT_EQ(Field(bytes, 10), 14u + 40u + 1024u) << "no block before the pixels";
  std::string mode;
  // A width of 37 is not a multiple of four, so each 8-bit row is padded to 40 bytes in the file.
  // Wrong padding would skew the rows and fail here.
  EXPECT_EQ(PillowDisagrees(path, ExpectedRgb(*doc.DisplayBitmap()), 37, 21, &mode), "");
  // Pillow's mode "P" means a picture with a palette, so the colour table was written and the
  // pixels were not expanded.
  EXPECT_EQ(mode.substr(0, 1), "P");
}

TEST_F(SaveBitmap, SecondFilterWritesRunLengthCodedAndAnUnnamedDocumentRemembersThePath) {
  CZephonDoc doc;
  doctest::Calculate(doc, 64, 9);
  PaintColourTable(doc.DisplayBitmap());
  const std::string path = folder / "packed.bmp";
  // The second filter is the compressed one. Both BMP filters have the same "*.bmp" pattern, so
  // the filter's number is the only thing that asks for run-length coding.
  dialogs.Answer(path, 2);

  SaveBitmapOnly(nullptr, doc, *doc.DisplayBitmap());

  EXPECT_EQ(dialogs.requests.at(0).fileName, "Untitled.bmp");
  // With no document name to build on, the whole path is kept, and the next proposal can offer
  // "packed.bmp" again. Compare the named document above, which leaves only the folder.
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
  // Replaces the calculated picture with one of four bytes per pixel, which the test then fills
  // itself.
  ASSERT_TRUE(bitmap->Create(19, 7, 4));
  // The largest products are 18 * 13 = 234 and 6 * 31 = 186, so nothing wraps in a byte and every
  // pixel has a colour of its own. A swapped or mirrored axis would therefore be noticed.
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
  // The grid's dimensions have just changed, so the document is brought into step before its
  // location and grids are used.
  doc.SyncGridSize();
  engine::FractalLocation& location = doc.Location();
  const auto* base = static_cast<const engine::IterDataBase*>(grid);
  // The loops below write to fixed coordinates up to 49 and 39, so the test must stop if the grid
  // did not take that size.
  ASSERT_EQ(base->Width(), 50);
  ASSERT_EQ(base->Height(), 40);
  engine::IterDataHolder& grids = doc.Grids();
  // The grid keeps its cells in one of two forms, and the cap has to come from the one in use.
  const int cap = grid->IsInt() ? grids.IntGrid()->Cap() : grids.ShortGrid()->Cap();
  // Calculates all 2000 cells directly in this thread, beyond the 20 x 15 that the picture shows,
  // so that the save has real values for the whole grid.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      doc.GetCalculator().CalcGridPixel(grids, location, x, y, location.precisionBits, cap);
  // Comes after the last cell, since it declares the entire grid calculated.
  grid->MarkComplete();
  framework::AbstractBitmap* bitmap = doc.DisplayBitmap();
  // The picture is smaller than the grid and in true colour, while the file must be 50 x 40 with 8
  // bits. A save that merely copied the picture would fail on both counts.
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
      // A negative result is no palette index; the assertion keeps it from being used to index the
      // colour table.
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
  // The grid's own file honours the chosen filter too: 1 is run-length coding, which BMP allows
  // here because the pixels have 8 bits.
  EXPECT_EQ(Field(bytes, 30), 1u);
  EXPECT_EQ(bytes[28], 8);  // bits per pixel
}

TEST_F(SaveBitmap, CancelWritesNothingAndFailureSaysSo) {
  CZephonDoc doc;
  doctest::Calculate(doc, 8, 8);
  Remember("/kept/x.bmp");
  // An empty answer stands for a cancelled dialog. It must leave the remembered path as it was and
  // show no message.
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
  // Both answers are used up by one call: the first is refused and the dialog asks again. The
  // second is accepted, which also shows that the check of the ending ignores case.
  dialogs.Answer(folder / "pic.png");
  dialogs.Answer(folder / "pic.BMP");
  SaveBitmapOnly(nullptr, doc, *doc.DisplayBitmap());
  EXPECT_EQ(dialogs.refused, std::vector<std::string>{folder / "pic.png"});
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Save Bitmap Only writes BMP pictures: "
                                                       "give the file a name ending in \".bmp\"."});
  EXPECT_FALSE(std::filesystem::exists(folder / "pic.png"));
  // "BM" is the signature at the start of a BMP file.
  EXPECT_EQ(ReadFileText(folder / "pic.BMP").substr(0, 2), "BM");
}

// Notes the paths it is given and answers as told.
class RecordingSetter : public WallpaperSetter {
 public:
  // Registers itself as the setter in use and clears that on destruction, so only one may be alive
  // at a time. While it lives, saving a wallpaper ends here and the real desktop is not touched.
  RecordingSetter() { SetInstance(this); }
  ~RecordingSetter() override { SetInstance(nullptr); }
  Result SetWallpaper(const std::string& path) override {
    paths.push_back(path);
    return answer;
  }
  std::string DesktopName() const override { return desktop; }
  std::vector<std::string> paths;
  Result answer = Result::kSet;
  std::string desktop;
};

// $HOME for one test.
class HomeFolder {
 public:
  explicit HomeFolder(const std::string& path) {
    const char* home = std::getenv("HOME");
    // Copied before the variable is changed, since setenv may invalidate the pointer. An empty
    // optional means that HOME was not set at all, which the destructor restores by unsetting it
    // instead of leaving an empty value.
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
  // Moves the documents folder below the temporary one. Nothing here creates "Documents" or the
  // folder inside it, so the code under test has to.
  HomeFolder home(folder.Path());
  CZephonDoc doc;
  doctest::Calculate(doc, 30, 20);
  PaintColourTable(doc.DisplayBitmap());
  RecordingSetter setter;
  using Result = WallpaperSetter::Result;
  const std::string expectedPath = folder.Path() + "/Documents/Kel Vane/KVWallPaper.bmp";
  const struct {
    Result answer;
    const char* desktop;
    std::string message;
  } cases[] = {
      {Result::kSet, "GNOME", ""},
      {Result::kFailed, "GNOME", "Setting new wallpaper failed."},
      {Result::kUnsupported, "sway",
       "Kel Vane cannot set the wallpaper of the desktop \"sway\". The picture was saved as '" +
           expectedPath + "'."},
      {Result::kUnsupported, "",
       "Kel Vane cannot set the wallpaper of this desktop, which does not say what it is. The "
       "picture was saved as '" +
           expectedPath + "'."},
  };
  // Stops before anything is written if the changed HOME had no effect; otherwise the loop would
  // overwrite a file in the real user's documents.
  ASSERT_EQ(WallpaperPath(), expectedPath);
  for (const auto& c : cases) {
    messages.shown.clear();
    setter.paths.clear();
    setter.answer = c.answer;
    setter.desktop = c.desktop;
    // The grid's paint lock is an optional argument; the next test leaves it out.
    SaveAsWallpaper(nullptr, *doc.DisplayBitmap(), &doc.Grid()->PaintLock());
    // The path is handed on exactly once, whatever the setter answers: a failure is reported, not
    // tried again.
    EXPECT_EQ(setter.paths, std::vector<std::string>{expectedPath});
    if (!c.message.empty()) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
    // Checked after every answer, because the message for an unsupported desktop promises that the
    // picture was saved.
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
  // The setter must not hear of a path when no picture could be written to it; otherwise the
  // desktop would be pointed at a missing file.
  EXPECT_TRUE(setter.paths.empty());
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Couldn't save wallpaper to your documents directory."});
}

// Stand-ins for the desktops' settings programs in a folder put first on
// PATH: each notes its name and arguments, one a line with a blank line after
// each run, exits with the code given per run (counted over all of them),
// and "xfconf-query ... -l" prints the listing given.
class SettingsStandIns {
 public:
  SettingsStandIns(const std::vector<std::string>& programs, const std::string& exitCodes,
                   const std::string& listing = "") {
    WriteFileText(folder_ / "listing", listing);
    for (const std::string& program : programs) {
      // The script reads how many runs came before, logs its arguments and looks at the third one
      // for -l, and only then replaces its arguments with the exit codes, so this order matters.
      // Shifting by the earlier runs puts the current code first: with "0 1" the second run shifts
      // by 1 and exits with 1. When exactly all codes are used up it exits with 0.
      const std::string script = folder_ / program;
      WriteFileText(script,
                    "#!/bin/sh\n"
                    "n=$(cat '" +
                        folder_ / "runs" +
                        "' 2>/dev/null || echo 0)\n"
                        "echo $((n + 1)) > '" +
                        folder_ / "runs" +
                        "'\n"
                        "{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
                        "echo; } >> '" +
                        folder_ / "log" +
                        "'\n"
                        "if [ \"$3\" = -l ]; then cat '" +
                        folder_ / "listing" +
                        "'; fi\n"
                        "set -- " +
                        exitCodes +
                        "\n"
                        "shift $n\n"
                        "exit ${1:-0}\n");
      // The shell's search of PATH passes over files that are not executable.
      chmod(script.c_str(), 0700);
    }
    // The old PATH stays behind the new folder because the scripts themselves need cat and
    // basename from it.
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", (folder_.Path() + ":" + savedPath_).c_str(), 1);
  }
  ~SettingsStandIns() { setenv("PATH", savedPath_.c_str(), 1); }

  // The runs, each its program and arguments; the picture's path shows as
  // PATH, quoted as GVariant text as 'PATH', and its file URI so quoted as
  // 'URI'.
  std::vector<std::vector<std::string>> Runs(const std::string& picture) const {
    // Starts with one empty run to append to. Each blank line in the log opens another, so there
    // is one too many at the end.
    std::vector<std::vector<std::string>> runs(1);
    std::istringstream log(ReadFileText(folder_ / "log"));
    for (std::string line; std::getline(log, line);) {
      if (line.empty()) {
        runs.emplace_back();
        continue;
      }
      // Empty for an argument without the quotes, so plain words such as "set" pass through
      // unchanged. The URI is decoded by QUrl before it is compared, which spares the test cases
      // from spelling out percent escapes.
      const std::string inner = Unquoted(line);
      if (line == picture) {
        line = "PATH";
      } else if (inner == picture) {
        line = "'PATH'";
      } else if (QUrl(QString::fromStdString(inner)).toLocalFile().toStdString() == picture) {
        line = "'URI'";
      }
      runs.back().push_back(line);
    }
    // Drops the run opened by the last blank line. If no program ran, this removes the only entry
    // and the result is empty, as the unsupported desktops expect.
    runs.pop_back();
    return runs;
  }

 private:
  // The GVariant text form of a string read back.
  static std::string Unquoted(const std::string& value) {
    std::string text;
    // The length check is needed because a lone quote would otherwise count as both the opening
    // and the closing one.
    if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') return {};
    for (size_t i = 1; i + 1 < value.size(); ++i) {
      // A backslash makes the next character literal: 'it\'s' reads back as it's. The loop stops
      // before the closing quote, so this step stays within the text.
      if (value[i] == '\\') ++i;
      text += value[i];
    }
    return text;
  }

  TempFolder folder_{"settings-programs"};
  std::string savedPath_;
};

// Each desktop that says how, through its own settings program with the
// picture as one argument, whatever it holds; the others are left alone.
TEST(DesktopWallpaperSetter, EachDesktopThroughItsOwnSettings) {
  using Result = WallpaperSetter::Result;
  using Runs = std::vector<std::vector<std::string>>;
  // Normally all three programs are present, so a desktop that reached for another one's program
  // would leave a run in the log.
  const std::vector<std::string> all = {"gsettings", "plasma-apply-wallpaperimage", "xfconf-query"};
  // The listing for XFCE mixes these two properties with an image-style one and a line "-s". Only
  // the two ending in last-image may be set, hence three runs: the listing and two changes. A
  // listing without such a property counts as a failure.
  const std::string monitor = "/backdrop/screen0/monitorVirtual-1/workspace0/last-image";
  const std::string second = "/backdrop/screen0/monitor0/workspace1/last-image";
  const std::string gnome = "org.gnome.desktop.background";
  const struct Case {
    const char* desktop;
    std::vector<std::string> programs;
    // One code for each run in order. For GNOME, "1" fails at the first key and ends there, while
    // "0 1" fails only at the dark key and still counts as set.
    const char* exitCodes;
    std::string listing;
    Result result;
    Runs runs;
  } cases[] = {
      {"ubuntu:GNOME",
       all,
       "0 0",
       "",
       Result::kSet,
       {{"gsettings", "set", gnome, "picture-uri", "'URI'"},
        {"gsettings", "set", gnome, "picture-uri-dark", "'URI'"}}},
      {"GNOME",
       all,
       "1",
       "",
       Result::kFailed,
       {{"gsettings", "set", gnome, "picture-uri", "'URI'"}}},
      // No dark style on older desktops.
      {"GNOME",
       all,
       "0 1",
       "",
       Result::kSet,
       {{"gsettings", "set", gnome, "picture-uri", "'URI'"},
        {"gsettings", "set", gnome, "picture-uri-dark", "'URI'"}}},
      {"X-Cinnamon",
       all,
       "0",
       "",
       Result::kSet,
       {{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", "'URI'"}}},
      {"MATE",
       all,
       "0",
       "",
       Result::kSet,
       {{"gsettings", "set", "org.mate.background", "picture-filename", "'PATH'"}}},
      {"KDE", all, "0", "", Result::kSet, {{"plasma-apply-wallpaperimage", "PATH"}}},
      {"KDE", all, "1", "", Result::kFailed, {{"plasma-apply-wallpaperimage", "PATH"}}},
      // Every monitor's and workspace's wallpaper, and only those settings.
      {"XFCE",
       all,
       "0 0 0",
       monitor + "\n/backdrop/screen0/monitor0/image-style\n-s\n" + second + "\n",
       Result::kSet,
       {{"xfconf-query", "-c", "xfce4-desktop", "-l"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", monitor, "-s", "PATH"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", second, "-s", "PATH"}}},
      {"XFCE",
       all,
       "0",
       "/backdrop/screen0/monitor0/image-style\n",
       Result::kFailed,
       {{"xfconf-query", "-c", "xfce4-desktop", "-l"}}},
      // A desktop without its program, and desktops that do not say how.
      {"KDE", {"gsettings"}, "0", "", Result::kUnsupported, {}},
      {"sway", all, "0", "", Result::kUnsupported, {}},
      {"", all, "0", "", Result::kUnsupported, {}},
      {"GNOMEish:KDEesque", all, "0", "", Result::kUnsupported, {}},
  };
  // A space, an apostrophe, a shell substitution and something like an option in one name: it
  // arrives whole only if no shell interprets it and the quoting escapes it properly.
  const std::string picture = "/home/u/Documents/Kel Vane/it's $(x) -s.bmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.desktop) + " exiting " + c.exitCodes);
    // Made anew for each case, so the run counter and the log start empty and PATH is restored
    // before the next one.
    SettingsStandIns standIns(c.programs, c.exitCodes, c.listing);
    DesktopWallpaperSetter setter(c.desktop);
    EXPECT_EQ(setter.SetWallpaper(picture), c.result);
    EXPECT_EQ(standIns.Runs(picture), c.runs);
  }
}

// The desktop as $XDG_CURRENT_DESKTOP names it when the wallpaper is set, and
// its name for the message only in printable characters.
TEST(DesktopWallpaperSetter, ReadsTheDesktopWhenSettingAndNamesIt) {
  SettingsStandIns standIns({"plasma-apply-wallpaperimage"}, "0");
  // The value is copied before the variable changes; afterwards the pointer only tells whether
  // there was a value.
  const char* saved = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string savedDesktop = saved ? saved : "";
  // Built before the variable is set to KDE, so success below proves that the desktop is looked up
  // at the call and not at construction.
  DesktopWallpaperSetter setter;
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  EXPECT_EQ(setter.SetWallpaper("/tmp/x.bmp"), WallpaperSetter::Result::kSet);
  setenv("XDG_CURRENT_DESKTOP", "Hyprland:wl\x1b[2J", 1);
  EXPECT_EQ(setter.SetWallpaper("/tmp/x.bmp"), WallpaperSetter::Result::kUnsupported);
  // The colon between desktop names becomes a space and the escape character is dropped, so "[2J"
  // remains as harmless text in the message.
  EXPECT_EQ(setter.DesktopName(), "Hyprland wl[2J");
  setenv("XDG_CURRENT_DESKTOP", std::string(500, 'x').c_str(), 1);
  // A name of 500 characters is cut to 60, which keeps the message readable.
  EXPECT_EQ(setter.DesktopName().size(), 60u);
  // A variable that was not set before is removed again, since an empty one would not be the same
  // state for later tests.
  if (saved) {
    setenv("XDG_CURRENT_DESKTOP", savedDesktop.c_str(), 1);
  } else {
    unsetenv("XDG_CURRENT_DESKTOP");
  }
}

}  // namespace
}  // namespace app

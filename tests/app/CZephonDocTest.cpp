/*
 * Saves documents to a temporary folder, opens them again and compares pixels, cells, location,
 * formula, palette, comment and time. Damaged, oversized and foreign files go through the same
 * open call, which must leave a defined document and tell the user why. Later tests make new
 * documents from an active one and run calculations on worker threads. The palette, the
 * calculation pool, the active-document source and the file dialogs are set program-wide: a test
 * installs its own before its documents use them and sets null again afterwards, because the
 * installed objects are locals or fixture members.
 */
#include "app/CZephonDoc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <shared_mutex>
#include <thread>

#include "DocumentTestSupport.h"
#include "PaletteTestSupport.h"
#include "PluginTestFolder.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/CalculatorHandOver.h"
#include "app/Commands.h"
#include "app/Palette.h"
#include "engine/CalcThreadPool.h"
#include "framework/BmpFile.h"
#include "framework/MemIOFile.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/CommandIds.h"

namespace app {
namespace {

using doctest::Calculate;
using doctest::LocationText;
using doctest::ZoomMovieBytes;

::testing::AssertionResult SamePixels(framework::AbstractBitmap* a, framework::AbstractBitmap* b) {
  // The sizes must agree before the rows are compared, since the loop takes its bounds from a and
  // reads b with them. The colour tables are not compared, only the pixel bytes.
  if (a->width != b->width || a->height != b->height || a->bytesPerPixel != b->bytesPerPixel) {
    return ::testing::AssertionFailure() << "size " << b->width << "x" << b->height;
  }
  for (int y = 0; y < a->height; ++y) {
    // Rows are compared one at a time and only over width * bytesPerPixel bytes, so padding at the
    // end of a row cannot make equal pictures differ.
    if (std::memcmp(a->GetRow(y), b->GetRow(y), size_t(a->width * a->bytesPerPixel)) != 0) {
      return ::testing::AssertionFailure() << "row " << y;
    }
  }
  return ::testing::AssertionSuccess();
}

// Stops at the first differing cell and reports its place and both values, so a wrong grid gives
// one failure instead of thousands. Both grids must hold the same cell type T and be at least w by
// h; the caller checks IsInt on both before it picks the grids.
template <typename T>
bool SameCells(const engine::IterDataImp<T>& a, const engine::IterDataImp<T>& b, int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (a.RawCell(x, y) != b.RawCell(x, y)) {
        ADD_FAILURE() << x << "," << y << " " << a.RawCell(x, y) << " " << b.RawCell(x, y);
        return false;
      }
    }
  }
  return true;
}

// Writes the rows from the top down without a header or padding, for the Python reader to compare
// with. It takes width bytes a row, so the bitmap must have one byte per pixel.
void WriteRaw(const std::string& path, framework::AbstractBitmap* bitmap) {
  std::string bytes;
  for (int y = 0; y < bitmap->height; ++y) {
    bytes.append(reinterpret_cast<const char*>(bitmap->GetRow(y)), size_t(bitmap->width));
  }
  WriteFileText(path, bytes);
}

std::string FileBytes(const std::string& path) {
  return ReadFileText(path);
}

// Lends its own palette to the documents of each test. The destructor body runs before the members
// go, so the shared pointer is cleared while the palette still exists.
class DocumentFiles : public ::testing::Test {
 protected:
  DocumentFiles() { CZephonDoc::SetSharedPalette(&palette); }
  ~DocumentFiles() override { CZephonDoc::SetSharedPalette(nullptr); }

  // Gives the path of a freshly calculated and saved 40 x 30 document. The document itself is gone
  // on return, so a test that opens the path has nothing but the file to go by.
  std::string Saved(const std::string& name) {
    CZephonDoc doc;
    Calculate(doc, 40, 30);
    const std::string path = folder / name;
    EXPECT_TRUE(doc.OnSaveDocument(path));
    return path;
  }

  TestSettingsStore settings;
  TempFolder folder;
  ScriptedUserMessages messages;
  Palette palette;
};

// Writes the chunks to memory instead of a file, so that two documents can be compared without the
// picture around them.
std::string BlockBytes(CZephonDoc& doc) {
  framework::MemIOFile block;
  EXPECT_TRUE(doc.WriteChunks(&block, true));
  return std::string(reinterpret_cast<const char*>(block.GetBuffer()), size_t(block.GetSize()));
}

// The chunks of a document block, in order.
std::vector<std::pair<std::string, std::string>> SplitBlock(const std::string& block) {
  // A block starts with 8 bytes that are skipped here. Each chunk is then a 4-byte tag, a 4-byte
  // length and that many data bytes, with no padding between chunks. A first chunk of 2 bytes has
  // its tag at 8, its length at 12 and its data at 16, and the next tag is at 18. The loop ends
  // when fewer than 8 bytes are left for a header.
  std::vector<std::pair<std::string, std::string>> chunks;
  size_t position = 8;
  while (position + 8 <= block.size()) {
    uint32_t length = 0;
    std::memcpy(&length, block.data() + position + 4, 4);
    chunks.emplace_back(block.substr(position, 4), block.substr(position + 8, length));
    position += 8 + size_t(length);
  }
  return chunks;
}

// Compares in three ways: the two documents' blocks chunk by chunk, the restored values one by
// one, and the file itself through a separate reader. An error that the program's writer and
// reader share would pass the first two and show in the third.
TEST_F(DocumentFiles, SavedDocumentReadsBackWhole) {
  {
    // Saving the cells is off by default. Without this setting the file would hold the pixels
    // alone, and the cell comparison further down would have nothing to read back.
    auto key = framework::CreateSettingsKey("ProjectSettings");
    ASSERT_TRUE(key);
    framework::WriteSettingBool(key.get(), "SaveIterationData", true);
  }
  CZephonDoc saved;
  Calculate(saved, 40, 30);
  saved.SetComment("Seahorse valley, second try");
  saved.GetHomeWork().SetElapsedPaused(12.5);
  palette.cycleSpeed = 77;
  palette.stripes = true;
  const std::string path = folder / "deep.kv";
  ASSERT_TRUE(saved.OnSaveDocument(path));
  EXPECT_FALSE(saved.IsModified());

  // Both documents use the one palette, so comparing their blocks cannot show that it was
  // restored. Changing it after the save does: the speed of 77 and the stripes checked below can
  // come back only through the file.
  palette.SetDefaults();
  palette.stripes = false;
  CZephonDoc opened;
  ASSERT_TRUE(opened.OnOpenDocument(path));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(opened.IsReady());
  EXPECT_FALSE(opened.IsModified());
  EXPECT_EQ(opened.Source(), DocumentSource::kDocument);
  // Written again, the opened document's block is the saved one to the bit:
  // location, formula, palette, comment, time and cells.
  auto savedChunks = SplitBlock(BlockBytes(saved));
  auto openedChunks = SplitBlock(BlockBytes(opened));
  ASSERT_EQ(savedChunks.size(), 6u);
  ASSERT_EQ(openedChunks.size(), 6u);
  for (size_t k = 0; k < savedChunks.size(); ++k) {
    SCOPED_TRACE(savedChunks[k].first);
    EXPECT_EQ(openedChunks[k].first, savedChunks[k].first);
    EXPECT_TRUE(openedChunks[k].second == savedChunks[k].second);
  }
  EXPECT_NEAR(opened.Location().zoomCount, saved.Location().zoomCount, 1e-9);
  EXPECT_EQ(opened.Comment(), saved.Comment());
  EXPECT_EQ(opened.GetHomeWork().GetElapsed(), 12.5);
  EXPECT_EQ(opened.GetCalculator().info->pluginName, saved.GetCalculator().info->pluginName);
  EXPECT_EQ(opened.GetCalculator().info->label, saved.GetCalculator().info->label);
  EXPECT_EQ(palette.cycleSpeed, 77);
  EXPECT_TRUE(palette.stripes);
  EXPECT_TRUE(SamePixels(saved.DisplayBitmap(), opened.DisplayBitmap()));
  // The grid keeps its cells in one of two types, and only the one IsInt names may be read. The
  // check is an ASSERT because a mismatch would make the calls below read the wrong grid.
  ASSERT_EQ(opened.Grid()->IsInt(), saved.Grid()->IsInt());
  EXPECT_TRUE(opened.Grid()->IsComplete());
  if (saved.Grid()->IsInt()) {
    EXPECT_TRUE(SameCells(*saved.Grids().IntGrid(), *opened.Grids().IntGrid(), 40, 30));
  } else {
    EXPECT_TRUE(SameCells(*saved.Grids().ShortGrid(), *opened.Grids().ShortGrid(), 40, 30));
  }

  // Pillow decodes the run-length coded picture, and a reader of its own
  // finds the chunks in their order between the colour table and the pixels.
  const std::string raw = folder / "deep.raw";
  // The reader takes the document, the raw pixels to expect and the chunk tags in their order, and
  // answers with its exit status, 0 for a match. The paths stand in single quotes for the shell,
  // so the folder's name must not contain one.
  WriteRaw(raw, saved.DisplayBitmap());
  const std::string command = std::string("/usr/bin/python3 '") + DOCUMENT_ORACLE + "' '" + path +
                              "' '" + raw + "' PROJ,Comm,CALC,PLTT,KVPL,ITRS";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Opened and saved again, round after round, a document is the same file,
// however deep it looks.
TEST_F(DocumentFiles, SavedAgainAfterOpeningIsTheSameFile) {
  // Every round opens the file the round before wrote and compares the result with round 0, not
  // with its neighbour, so a small loss per round adds up and shows. The zoom counts run from the
  // default view to a very deep one, where a location needs many more digits.
  for (double zoom : {0.0, 45.0, 1500.0}) {
    SCOPED_TRACE(zoom);
    CZephonDoc doc;
    doc.SetGridSize(40, 30);
    doc.ChangeZoomCount(zoom, true, true);
    Calculate(doc, 40, 30);
    std::string path = folder / "round0.kv";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::string first = FileBytes(path);
    for (int round = 1; round <= 3; ++round) {
      CZephonDoc opened;
      ASSERT_TRUE(opened.OnOpenDocument(path));
      path = folder / ("round" + std::to_string(round) + ".kv");
      ASSERT_TRUE(opened.OnSaveDocument(path));
      ASSERT_TRUE(FileBytes(path) == first) << "round " << round;
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

// No comment is set here, so the tag list has five entries where the test with a comment has six.
// The raw pixels come from the opened document, so the reader also confirms that the open decoded
// the picture correctly.
TEST_F(DocumentFiles, CommentLeftOutWhenEmpty) {
  const std::string path = Saved("plain.kv");
  const std::string raw = folder / "plain.raw";
  CZephonDoc opened;
  ASSERT_TRUE(opened.OnOpenDocument(path));
  WriteRaw(raw, opened.DisplayBitmap());
  const std::string command = std::string("/usr/bin/python3 '") + DOCUMENT_ORACLE + "' '" + path +
                              "' '" + raw + "' PROJ,CALC,PLTT,KVPL,ITRS";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The first two rows hold the same valid document bytes under different names. As source.PAR it is
// refused, since that extension settles the type whatever its letter case; as document.bin it
// opens, since the extension says nothing and the content decides.
TEST_F(DocumentFiles, OpenOrderByExtensionThenContent) {
  CZephonDoc source;
  Calculate(source, 40, 30);
  framework::MemIOFile block;
  ASSERT_TRUE(source.WriteChunks(&block, false));
  const std::string blockBytes(reinterpret_cast<const char*>(block.GetBuffer()),
                               size_t(block.GetSize()));
  const std::string document = FileBytes(Saved("source.kv"));
  const std::string plainBmp = folder / "plain.bmp";
  ASSERT_TRUE(framework::SaveBmpFile(plainBmp.c_str(), source.DisplayBitmap(), nullptr, 0, false));

  // A row with empty bytes relies on what is in the folder already: plain.bmp, the directory and
  // the pipe are made before the loop, and missing.kv is never made.
  struct Case {
    const char* name;
    std::string bytes;  // empty: the file is left as it is
    bool opens;
    DocumentSource source;
    const char* message;  // part of the one message shown, or null for none
  };
  const Case cases[] = {
      {"source.PAR", document, false, DocumentSource::kNone, "It is not a parameter file"},
      {"document.bin", document, true, DocumentSource::kDocument, nullptr},
      {"plain.bmp", "", true, DocumentSource::kPicture, nullptr},
      {"movie.kvz", ZoomMovieBytes(blockBytes, 3, 2), true, DocumentSource::kZoomMovie, nullptr},
      {"place.loc", LocationText("-1", "1", "1", "1", "1", "-1"), true,
       DocumentSource::kLocationFile, nullptr},
      {"junk.kv", "not a picture, a movie or a location", false, DocumentSource::kNone,
       "\nFile is corrupt or the wrong type."},
      {"backwards.kvz", ZoomMovieBytes("", 0, -3), false, DocumentSource::kNone,
       "\nFile is corrupt or the wrong type."},
      {"missing.kv", "", false, DocumentSource::kNone, "\nFile does not exist."},
      // Neither is missing or corrupt; the pipe is never opened, which
      // would wait for a writer.
      {"folder.kv", "", false, DocumentSource::kNone, "\nIt is a folder, not a file."},
      {"pipe.kv", "", false, DocumentSource::kNone, "\nIt is not an ordinary file."},
  };
  ASSERT_EQ(mkdir((folder / "folder.kv").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((folder / "pipe.kv").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    if (!c.bytes.empty()) WriteFileText(path, c.bytes);
    messages.shown.clear();
    CZephonDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(path), c.opens);
    EXPECT_EQ(doc.IsReady(), c.opens);
    EXPECT_EQ(doc.Source(), c.source);
    if (c.message) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_NE(messages.shown[0].text.find(c.message), std::string::npos)
          << messages.shown[0].text;
      EXPECT_NE(messages.shown[0].text.find(path), std::string::npos);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
    // The movie was built around the source's chunk block, so the location it opens at has to be
    // the source's.
    if (c.source == DocumentSource::kZoomMovie) {
      EXPECT_NEAR(doc.Location().zoomCount, source.Location().zoomCount, 1e-9);
    }
    // A bitmap without chunks brings pixels but no location, so the picture is shown as stored
    // while the zoom count stays at the default, near 0.
    if (std::string(c.name) == "plain.bmp") {
      EXPECT_TRUE(SamePixels(source.DisplayBitmap(), doc.DisplayBitmap()));
      EXPECT_NEAR(doc.Location().zoomCount, 0.0, 0.01);
    }
  }
}

// Reports a client area of 24 x 18, the grid size the test sets, so that the saved 40 x 30 picture
// does not fit the window.
class FixedClientView : public DocumentViewHooks {
 public:
  bool GetCalcClientSize(int* width, int* height) override {
    *width = 24;
    *height = 18;
    return true;
  }
};

// The grid keeps the 40 x 30 cells of the file instead of shrinking to the 24 x 18 window. Cutting
// or recalculating it to the window's size would lose the saved work.
TEST_F(DocumentFiles, OtherWindowSizeContinuesOnAVirtualScreen) {
  const std::string path = Saved("sized.kv");
  FixedClientView view;
  CZephonDoc doc;
  doc.SetViewHooks(&view);
  doc.SetGridSize(24, 18);
  ASSERT_TRUE(doc.OnOpenDocument(path));
  const auto* grid = static_cast<const engine::IterDataBase*>(doc.Grid());
  EXPECT_TRUE(grid->VirtualScreen());
  EXPECT_EQ(grid->Width(), 40);
  EXPECT_EQ(grid->Height(), 30);
}

// The second argument of OpenDocument is added to the stored zoom count: 0 keeps the movie's own
// view and -2 opens it two zooms further out.
TEST_F(DocumentFiles, HandedOverMovieIsZoomedOutByTheChange) {
  CZephonDoc source;
  Calculate(source, 40, 30);
  framework::MemIOFile block;
  ASSERT_TRUE(source.WriteChunks(&block, false));
  const std::string path = folder / "movie.kvz";
  WriteFileText(path, ZoomMovieBytes(std::string(reinterpret_cast<const char*>(block.GetBuffer()),
                                                 size_t(block.GetSize()))));
  for (double change : {0.0, -2.0}) {
    SCOPED_TRACE(change);
    CZephonDoc doc;
    ASSERT_TRUE(doc.OpenDocument(path, change));
    EXPECT_NEAR(doc.Location().zoomCount, source.Location().zoomCount + change, 1e-9);
  }
}

// A location that says nothing sound is damage, whatever the rest of the
// file holds: the open says so, shows the default location, and calculates
// its picture instead of showing the stored one as complete.
TEST_F(DocumentFiles, DamagedLocationsAreReportedAndOpenTheDefault) {
  {
    // With the cells in the file, the unspoilt document opens as complete. An incomplete grid in
    // the cases below is therefore the result of the damage and not of cells that were never
    // saved.
    auto key = framework::CreateSettingsKey("ProjectSettings");
    framework::WriteSettingBool(key.get(), "SaveIterationData", true);
  }
  const std::string document = FileBytes(Saved("whole.kv"));
  // Finds the location chunk inside the file: the tag, then its length 4 bytes on, then the data 8
  // bytes on. The patches below count their offsets from these two positions.
  const size_t tag = document.find("KVPL");
  ASSERT_NE(tag, std::string::npos);
  int32_t length = 0;
  std::memcpy(&length, document.data() + tag + 4, 4);
  const size_t data = tag + 8;
  // Works on a copy, so each case spoils the sound document in one way only and the damage does
  // not pile up.
  const auto patched = [&](const std::function<void(std::string&)>& spoil) {
    std::string bytes = document;
    spoil(bytes);
    return bytes;
  };
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(11);
  ChunkBytes version;
  version.Int32(1);
  framework::Bitmap picture;
  picture.Create(8, 6, 1);
  // A location chunk that ends right after its version number. The reader has to notice the
  // missing data instead of taking whatever follows for coordinates.
  const std::vector<uint8_t> cutLocation = ChunkListBytes("MAND", {{"KVPL", version.bytes}});
  const std::string cutDocument = folder / "cut.kv";
  ASSERT_TRUE(framework::SaveBmpFile(cutDocument.c_str(), &picture, cutLocation.data(),
                                     cutLocation.size(), false));
  struct Case {
    const char* name;
    std::string bytes;  // empty: the file is there already
  };
  // The damage differs in kind: data overwritten whole, a version the reader does not know, a tag
  // changed so that no location chunk is found, a centre far outside the plane, a chunk cut short,
  // and location files whose points coincide and so span no area. The outcome must be the same for
  // each of them.
  const Case cases[] = {
      {"noise.kv", patched([&](std::string& b) {
         for (int32_t k = 0; k < length; ++k) b[data + size_t(k)] = char(random());
       })},
      {"version9.kv", patched([&](std::string& b) { b[data] = 9; })},
      {"nowhere.kv", patched([&](std::string& b) { b[tag + 3] = 'X'; })},
      {"far.kv", patched([&](std::string& b) {
         // The centre's top 32 bits: -937,500,000 units of 8 is -7.5e9.
         const uint32_t top = uint32_t(-937500000);
         // The shifts are 24, 16, 8 and 0, so the value 0xC81EE2A0 is stored highest byte first,
         // as C8 1E E2 A0. The chunk's length above is copied in the machine's own order instead.
         for (int k = 0; k < 4; ++k) b[data + 8 + size_t(k)] = char(top >> (24 - 8 * k));
       })},
      {"cut.kv", ""},
      {"zeros.loc", LocationText("0", "0", "0", "0", "0", "0")},
      {"point.loc", LocationText("0.25", "0.5", "0.25", "0.5", "0.25", "0.5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    if (!c.bytes.empty()) WriteFileText(path, c.bytes);
    messages.shown.clear();
    CZephonDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "The location in '" + path + "' is damaged. The default location is shown instead.");
    EXPECT_TRUE(doc.Location().IsUsable());
    EXPECT_NEAR(doc.Location().zoomCount, 0.0, 0.01);
    EXPECT_FALSE(doc.Grid()->IsComplete());
    const framework::AbstractBitmap* shown = doc.DisplayBitmap();
    // The open may leave no bitmap at all, which is fine. If there is one, each pixel must be
    // index 0: another value would mean that the stored picture is shown beside a location it does
    // not belong to.
    if (shown->IsValid()) {
      for (int y = 0; y < shown->height; ++y) {
        const uint8_t* row = const_cast<framework::AbstractBitmap*>(shown)->GetRow(y);
        ASSERT_EQ(std::count(row, row + shown->width, 0), shown->width) << "row " << y;
      }
    }
  }
  // The control: the file unspoilt opens whole and says nothing.
  messages.shown.clear();
  CZephonDoc whole;
  ASSERT_TRUE(whole.OnOpenDocument(folder / "whole.kv"));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(whole.Grid()->IsComplete());
  EXPECT_GT(whole.Location().zoomCount, 1.0);
}

// A run-length coded 8-bit BMP of any size, every pixel black: in a few bytes
// that end the picture at once, or with every row coded in runs as the
// program's writer codes them (the shortest data that may stand for a large
// picture).
std::string RunLengthBitmap(int32_t width, int32_t height, bool everyRow) {
  // Codes a row as pairs of a count and a colour index, followed by 0 0 for the end of the line; 0
  // 1 ends the picture. A count fits one byte, so a row 300 wide becomes runs of 255 and 45 and
  // takes 6 bytes with its end mark. The strings are built with an explicit length because their
  // first byte is a NUL, which would otherwise end them.
  std::string data;
  if (everyRow) {
    std::string row;
    for (int32_t left = width; left > 0; left -= 255) row += {char(std::min(left, 255)), '\0'};
    row += std::string("\0\0", 2);
    for (int32_t y = 0; y < height; ++y) data += row;
  }
  data += std::string("\0\1", 2);
  std::string bytes = "BM";
  // Appends the low size bytes of value, lowest first, which is the byte order of BMP headers on
  // any machine.
  const auto put = [&bytes](uint32_t value, int size) {
    for (int k = 0; k < size; ++k) bytes += char(value >> (8 * k));
  };
  // The pixel data starts after the 14-byte file header, the 40-byte info header and a colour
  // table of 256 entries of 4 bytes, at 1078. The fields below must stay in header order, since
  // nothing but their position identifies them.
  const uint32_t offset = 14 + 40 + 1024;
  put(offset + uint32_t(data.size()), 4);
  put(0, 4);
  put(offset, 4);
  for (const uint32_t field : {40u, uint32_t(width), uint32_t(height)}) put(field, 4);
  put(1, 2);
  put(8, 2);
  // Compression 1 stands for 8-bit run-length coding. After it come the data size, the resolution
  // in pixels per metre both ways, the 256 colours used and 0 for the important ones.
  for (const uint32_t field : {1u, uint32_t(data.size()), 2835u, 2835u, 256u, 0u}) put(field, 4);
  bytes.append(1024, '\0');
  return bytes + data;
}

// A picture larger than a view can show is refused, saying so, before
// anything is allocated for it; one at the bound opens. Two bytes that claim
// a picture at the bound are no picture.
TEST_F(DocumentFiles, PicturesLargerThanAViewCanShowAreRefused) {
  // The rows sit on both sides of two limits, 16,384 a side and 33,554,432 in all. 8,193 x 4,096
  // keeps to the first but is 4,096 pixels over the second, while 16,384 x 2,048 and 8,192 x 4,096
  // meet the second exactly. 2^30 x 2 has 2^31 pixels, one more than a signed 32-bit product can
  // hold, so a check that multiplied in 32 bits would miscount.
  const struct {
    int32_t width, height;
    bool opens;
    const char* shown;  // the size as the message gives it
  } cases[] = {{32767, 32767, false, "32,767 x 32,767"},
               {16385, 1, false, "16,385 x 1"},
               {1, 16385, false, "1 x 16,385"},
               {8193, 4096, false, "8,193 x 4,096"},
               {int32_t(1) << 30, 2, false, "1,073,741,824 x 2"},
               {16384, 2048, true, ""},
               {8192, 4096, true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const std::string path = folder / "large.bmp";
    // The refused sizes get just the end mark as data, because the header alone must be enough to
    // turn them down. The sizes that open need real rows.
    WriteFileText(path, RunLengthBitmap(c.width, c.height, c.opens));
    messages.shown.clear();
    CZephonDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(path), c.opens);
    if (c.opens) {
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(doc.DisplayBitmap()->width, c.width);
      continue;
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Couldn't load file '" + path + "'\nIts picture of " + c.shown +
                  " pixels is larger than a document can show: at most 16,384 pixels a side and "
                  "33,554,432 pixels in all.");
    EXPECT_FALSE(doc.DisplayBitmap()->IsValid());
  }
  WriteFileText(folder / "claimed.bmp", RunLengthBitmap(16384, 2048, false));
  CZephonDoc claimed;
  EXPECT_FALSE(claimed.OnOpenDocument(folder / "claimed.bmp"));
  EXPECT_FALSE(claimed.DisplayBitmap()->IsValid());
}

// A stored time counts only in version 1 and from 0 up to at least 1e10 seconds; 1e11, a negative
// number and NaN are out of range. A bad time costs nothing but itself: ReadChunks still succeeds
// and gives 0.
TEST(DocumentChunks, ProjectSecondsOutsideTheirRangeReadAsZero) {
  struct Case {
    int32_t version;
    double seconds;
    double expected;
  };
  const Case cases[] = {{1, 12.5, 12.5}, {1, 1e10, 1e10}, {1, 1e11, 0.0},
                        {1, -1.0, 0.0},  {1, NAN, 0.0},   {2, 5.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    ChunkBytes project;
    project.Int32(c.version);
    const auto* b = reinterpret_cast<const uint8_t*>(&c.seconds);
    project.bytes.insert(project.bytes.end(), b, b + sizeof c.seconds);
    const std::vector<uint8_t> bytes = ChunkListBytes("MAND", {{"PROJ", project.bytes}});
    framework::MemIOFile in(bytes.data(), bytes.size());
    CZephonDoc doc;
    // Starts at a value no case expects, so a 0 afterwards proves that ReadChunks set it.
    double seconds = -5.0;
    EXPECT_TRUE(doc.ReadChunks(&in, &seconds));
    EXPECT_EQ(seconds, c.expected);
  }
}

// The first comment chunk holds a, b, NUL, c and reads as "ab". The second one must not replace it
// or be added to it.
TEST(DocumentChunks, CommentReadsUpToItsFirstNul) {
  const std::vector<uint8_t> bytes =
      ChunkListBytes("MAND", {{"Comm", {'a', 'b', 0, 'c'}}, {"Comm", {'x', 0}}});
  framework::MemIOFile in(bytes.data(), bytes.size());
  CZephonDoc doc;
  double seconds = 0;
  EXPECT_TRUE(doc.ReadChunks(&in, &seconds));
  EXPECT_EQ(doc.Comment(), "ab");
}

// Importing a location file leaves the document with that file's path, so a plain Save would
// overwrite it with a bitmap. Save has to ask for a name instead, until the document has been
// saved as a file of its own kind.
TEST_F(DocumentFiles, SaveNeverWritesABitmapOverAnImportedFile) {
  const std::string location = folder / "place.loc";
  const std::string text = LocationText("-1", "1", "1", "1", "1", "-1");
  WriteFileText(location, text);
  framework::ui::ScriptedFileDialogs dialogs;
  framework::ui::SetDefaultFileDialogs(&dialogs);
  CZephonDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(location));
  doc.SetPathName(location, false);
  doc.DisplayBitmap()->Create(16, 12, 1);

  // Cancelling the dialog writes nothing.
  EXPECT_TRUE(doc.HandleCommand(framework::ui::kCmdFileSave));
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].initialFolder, folder.Path());
  EXPECT_EQ(dialogs.requests[0].fileName, "place.kv");
  EXPECT_EQ(FileBytes(location), text);

  const std::string chosen = folder / "place.kv";
  dialogs.Answer(chosen);
  EXPECT_TRUE(doc.HandleCommand(framework::ui::kCmdFileSave));
  EXPECT_EQ(FileBytes(location), text);
  EXPECT_EQ(doc.GetPathName(), chosen);
  EXPECT_EQ(doc.Source(), DocumentSource::kDocument);

  // Now a bitmap of its own: Save writes over it without asking.
  const std::size_t asked = dialogs.requests.size();
  // An unchanged number of requests shows that no dialog was opened, now that path and source both
  // name the document's own file.
  EXPECT_TRUE(doc.HandleCommand(framework::ui::kCmdFileSave));
  EXPECT_EQ(dialogs.requests.size(), asked);
  framework::ui::SetDefaultFileDialogs(nullptr);
}

TEST_F(DocumentFiles, FailedSaveKeepsThePreviousFile) {
  const std::string path = Saved("kept.kv");
  const std::string before = FileBytes(path);
  CZephonDoc doc;
  Calculate(doc, 20, 10);
  framework::Bitmap unusable;
  // This bitmap was never created, so it has no pixels to write and the save fails. The earlier
  // file must come through byte for byte, which rules out emptying it before the new content is
  // known to be good.
  doc.SetDisplayBitmap(&unusable);
  EXPECT_FALSE(doc.OnSaveDocument(path));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Error saving fractal to file '" + path + "'");
  EXPECT_EQ(FileBytes(path), before);
  // The bitmap is declared after the document and so is destroyed before it. The document has to
  // let go of it here.
  doc.SetDisplayBitmap(nullptr);
}

TEST_F(DocumentFiles, SaveFailuresNameTheirCause) {
  ASSERT_EQ(mkdir((folder / "folder.kv").c_str(), 0700), 0);
  const struct {
    std::string path;
    const char* cause;
  } cases[] = {
      {folder / "gone/picture.kv", "The folder does not exist."},
      {folder / "folder.kv", "It is a folder, not a file."},
  };
  CZephonDoc doc;
  Calculate(doc, 20, 10);
  for (const auto& c : cases) {
    messages.shown.clear();
    // The same document is tried on each path: one failed save must not spoil the next attempt,
    // nor replace the directory that stands at the path.
    EXPECT_FALSE(doc.OnSaveDocument(c.path));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error saving fractal to file '" + c.path +
                                                         "'\n" + c.cause});
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.kv"));
}

// The plug-in claims 1 GiB for its 16-byte settings block, or -1 bytes: the
// save once copied a gigabyte from the block, and the reopened document lost
// its formula. Now the formula is saved without the block and comes back.
TEST_F(DocumentFiles, AFormulaThatMisreportsItsBlockSavesAndComesBack) {
  engine::plugintest::PluginTestFolder plugins;
  plugins.Link(engine::plugintest::TestPluginFile("Misreporting"),
               plugins.Folder() + "Misreporting.so");
  const struct {
    int index;
    const char* label;
  } cases[] = {{0, "Huge"}, {1, "Negative"}};
  for (const auto& c : cases) {
    const std::string path = folder / (std::string(c.label) + ".kv");
    {
      // The document made next takes over the calculator handed over here, so the formula must be
      // bound and handed over before the constructor runs. Ownership goes with the pointer, and
      // the test does not touch the calculator again.
      auto calculator = std::make_unique<engine::Calculator>();
      ASSERT_TRUE(calculator->info->Bind("Misreporting", c.index, c.label));
      HandOverCalculator(std::move(calculator));
      CZephonDoc doc;
      Calculate(doc, 20, 10);
      ASSERT_TRUE(doc.OnSaveDocument(path)) << c.label;
    }
    CZephonDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path)) << c.label;
    // Plug-in name and label are what identify a formula. Finding both after the open shows that
    // leaving out the settings block did not cost the document its formula.
    EXPECT_EQ(reopened.GetCalculator().info->pluginName, "Misreporting");
    EXPECT_EQ(reopened.GetCalculator().info->label, c.label);
  }
}

// The modified flag follows the position in the undo history and not the number of changes. The
// save happens after the zoom, so undoing leaves the saved step and marks the document modified,
// and redoing returns to it and clears the mark.
TEST_F(DocumentFiles, UndoBackToTheSavedStepIsUnmodified) {
  CZephonDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.SetGridSize(24, 16);
  doc.DisplayBitmap()->Create(24, 16, 1);
  framework::ui::CommandState state;
  // 57643 and 57644 are the command numbers of Undo and Redo. With an empty history the menu text
  // names no action; later it carries the name given to PushUndo.
  ASSERT_TRUE(doc.HandleUpdate(57643, state));
  EXPECT_FALSE(state.enabled);
  EXPECT_EQ(state.text, "&Undo\tCtrl+Z");
  // A stale shortcut at the bottom of the history changes nothing.
  doc.OnEditUndo();
  EXPECT_FALSE(doc.IsModified());

  const double startZoom = doc.Location().zoomCount;
  // The undo step has to be pushed before the change, since it records the location to return to.
  doc.Location().PushUndo(engine::kUndoZoomIn, false);
  doc.ChangeZoomCount(2.0, true, true);
  ASSERT_TRUE(doc.OnSaveDocument(folder / "zoomed.kv"));
  EXPECT_FALSE(doc.IsModified());
  ASSERT_TRUE(doc.HandleUpdate(57643, state));
  EXPECT_TRUE(state.enabled);
  EXPECT_EQ(state.text, "&Undo Zoom In\tCtrl+Z");

  doc.OnEditUndo();
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.Location().zoomCount, startZoom);
  ASSERT_TRUE(doc.HandleUpdate(57644, state));
  EXPECT_EQ(state.text, "&Redo Zoom In\tCtrl+Shift+Z");
  doc.OnEditRedo();
  EXPECT_FALSE(doc.IsModified());
  EXPECT_FALSE(doc.CanRedo());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Documents in these tests take their start from whichever document the source returns. The source
// stays installed after NewFrom until the next call replaces it or the fixture clears it.
class NewDocuments : public ::testing::Test {
 protected:
  ~NewDocuments() override { CZephonDoc::SetActiveDocumentSource(nullptr); }

  // A new document made while `active` is the active one.
  std::unique_ptr<CZephonDoc> NewFrom(CZephonDoc* active, NewDocumentKind kind) {
    // Only the pointer is captured, so active has to outlive the new document's creation. Size and
    // bitmap are set before NewDocument, and at 40 x 30 they match the documents being duplicated,
    // so that their picture can be taken over pixel for pixel.
    CZephonDoc::SetActiveDocumentSource([active] { return active; });
    auto doc = std::make_unique<CZephonDoc>();
    doc->SetGridSize(40, 30);
    doc->DisplayBitmap()->Create(40, 30, 1);
    EXPECT_TRUE(doc->NewDocument(kind));
    return doc;
  }

  TestSettingsStore settings;
  // The classic formula, which has a Julia form.
  engine::plugintest::PluginTestFolder plugins{true};
};

// With no active document there is no centre to take a seed from, so the fixed seed -0.732 +
// 0.241i is used. The mode must be set before OnNewDocument, which picks the seed by it.
TEST_F(NewDocuments, JuliaWithoutActiveDocumentStartsAtTheDefaultSeed) {
  CZephonDoc doc;
  ASSERT_TRUE(doc.GetCalculator().info->HasJulia());
  doc.GetCalculator().info->mode = 1;
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_NEAR(doc.Location().juliaX.ToDouble(), -0.732, 1e-12);
  EXPECT_NEAR(doc.Location().juliaY.ToDouble(), 0.241, 1e-12);
}

// Duplicating as Julia goes both ways: from a point picture it gives mode 1 with the old centre as
// seed, and from that Julia set it gives mode 0 again. The seed is compared exactly because it is
// a copy and not a calculation.
TEST_F(NewDocuments, DuplicateAsJuliaFlipsTheModeAndSeedsFromTheCentre) {
  CZephonDoc first;
  // New, then calculated: a new document starts at the default location.
  ASSERT_TRUE(first.OnNewDocument());
  Calculate(first, 40, 30);
  first.GetHomeWork().SetElapsedPaused(3.25);
  engine::FixedNumber cx, cy;
  first.Location().GetCentre(&cx, &cy);

  auto julia = NewFrom(&first, NewDocumentKind::kDuplicateAsJulia);
  EXPECT_EQ(julia->GetCalculator().info->mode, 1);
  EXPECT_EQ(julia->Location().juliaX.ToDouble(), cx.ToDouble());
  EXPECT_EQ(julia->Location().juliaY.ToDouble(), cy.ToDouble());
  auto point = NewFrom(julia.get(), NewDocumentKind::kDuplicateAsJulia);
  EXPECT_EQ(point->GetCalculator().info->mode, 0);

  // A plain duplicate shows the finished picture and its time at once.
  auto twin = NewFrom(&first, NewDocumentKind::kDuplicate);
  EXPECT_TRUE(SamePixels(first.DisplayBitmap(), twin->DisplayBitmap()));
  EXPECT_EQ(twin->GetHomeWork().GetElapsed(), 3.25);
  EXPECT_NEAR(twin->Location().zoomCount, first.Location().zoomCount, 1e-12);
  // Viewing the location makes a document that shows it from the start, while the plain duplicate
  // of the same source does not.
  auto viewer = NewFrom(&first, NewDocumentKind::kViewLocation);
  EXPECT_TRUE(viewer->ShowsLocation());
  EXPECT_FALSE(twin->ShowsLocation());
}

// A picture that counts the reads of its pixels made while its workers could
// paint into it: reads without their paint lock held exclusively.
class WatchedPicture : public framework::Bitmap {
 public:
  uint8_t* GetRow(int y) override {
    Check();
    return Bitmap::GetRow(y);
  }
  uint8_t* GetPixelAddress(int x, int y) override {
    Check();
    return Bitmap::GetPixelAddress(x, y);
  }
  std::shared_mutex* lock = nullptr;
  int reads = 0, unguardedReads = 0;

 private:
  void Check() {
    if (!lock) return;
    ++reads;
    // The attempt runs on another thread because a thread that already holds a shared_mutex may
    // not try to lock it again. Waiting for the answer keeps the reader where it is, so the lock
    // cannot change hands because of it. A shared lock succeeds when the mutex is free or merely
    // shared, and both count as unguarded.
    const bool free = std::async(std::launch::async, [this] {
                        if (!lock->try_lock_shared()) return false;
                        lock->unlock_shared();
                        return true;
                      }).get();
    if (free) ++unguardedReads;
  }
};

// The document duplicated may still be calculating: its picture is read under
// the lock its workers paint under.
TEST_F(NewDocuments, DuplicateReadsThePictureUnderItsPaintLock) {
  CZephonDoc first;
  WatchedPicture picture;
  first.SetDisplayBitmap(&picture);
  ASSERT_TRUE(first.OnNewDocument());
  Calculate(first, 40, 30);
  // The watch covers the duplication alone. It starts after Calculate, whose own accesses are of
  // no interest, and ends before SamePixels, which reads the picture without the lock.
  picture.lock = &first.Grid()->PaintLock();
  auto twin = NewFrom(&first, NewDocumentKind::kDuplicate);
  picture.lock = nullptr;
  EXPECT_TRUE(SamePixels(first.DisplayBitmap(), twin->DisplayBitmap()));
  // Without this check the test would also pass if the duplicate never read the picture.
  EXPECT_GT(picture.reads, 0);
  EXPECT_EQ(picture.unguardedReads, 0);
  first.SetDisplayBitmap(nullptr);
}

TEST_F(NewDocuments, ViewCommandsFlipAndShowTheirCheck) {
  CZephonDoc doc;
  doc.SetGridSize(20, 15);
  doc.DisplayBitmap()->Create(20, 15, 1);
  ASSERT_TRUE(doc.OnNewDocument());
  for (int command : {32792 /* Edges */, 40004 /* Current */, 32862 /* Coordinate Grid */}) {
    SCOPED_TRACE(command);
    // Each pass checks the state and then flips it: 0, flip, 1, flip, 0, flip. The command is
    // therefore left switched on, and the last check of the test runs with all three on.
    for (int expected : {0, 1, 0}) {
      framework::ui::CommandState state;
      ASSERT_TRUE(doc.HandleUpdate(command, state));
      EXPECT_TRUE(state.enabled);
      EXPECT_EQ(state.checked, expected);
      ASSERT_TRUE(doc.HandleCommand(command));
    }
  }
  EXPECT_TRUE(doc.OverlaysAllowed());
}

// The calculation runs between a restart and the next change, and a save
// in the middle stops it, writes a consistent file and resumes it. The
// workers may finish the small grid at any moment; each check asks what
// state the document was in, never how fast they were.
using DocumentConcurrentTest = NewDocuments;

// Until the document's calculation has finished and its worker has left it.
bool CalculateToTheEnd(CZephonDoc& doc) {
  // Polls every 2 ms and gives up after two minutes, so a stuck calculation fails the test instead
  // of hanging it. On a time-out it returns without stopping the workers. Once the grid is
  // complete, StopCalculation makes sure that no worker is still busy with the document when the
  // caller goes on to read it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!doc.Grid()->IsComplete()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  doc.StopCalculation();
  return true;
}

// The pool is set before the document exists and removed after the inner scope has destroyed it,
// so the document never outlives the pool its calculation runs on.
TEST_F(DocumentConcurrentTest, CalculatesOnThePoolAndSavesMidway) {
  engine::CalcThreadPool pool(2);
  ASSERT_TRUE(pool.StartThreads());
  CZephonDoc::SetCalcPool(&pool);
  TempFolder folder;
  ScriptedUserMessages messages;
  bool savedMidway = false;
  {
    CZephonDoc doc;
    doc.SetGridSize(64, 48);
    doc.DisplayBitmap()->Create(64, 48, 1);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.IsCalculating());
    doc.TogglePause();
    EXPECT_TRUE(doc.IsPaused());
    // The pause has to take effect before the next line reads the grid: with workers still
    // running, the grid could complete between that question and its use.
    EXPECT_FALSE(doc.IsCalculating());
    // Paused, the grid stays as the workers left it; resuming assigns it
    // again only when work is left.
    const bool workLeft = !doc.Grid()->IsComplete();
    doc.TogglePause();
    EXPECT_EQ(doc.IsCalculating(), workLeft);
    // The save resumes the calculation exactly when the grid it wrote was
    // not complete.
    ASSERT_TRUE(doc.OnSaveDocument(folder / "midway.kv"));
    // Remembers whether the save had work to resume. If so, the file must hold an unfinished grid,
    // and the check after reopening expects the exact opposite of this flag.
    savedMidway = doc.IsCalculating();
    ASSERT_TRUE(CalculateToTheEnd(doc));
    EXPECT_FALSE(doc.IsCalculating());
  }
  // Opened where nothing calculates, the file shows the grid the save wrote.
  CZephonDoc::SetCalcPool(nullptr);
  CZephonDoc reopened;
  EXPECT_TRUE(reopened.OnOpenDocument(folder / "midway.kv"));
  EXPECT_EQ(reopened.Grid()->IsComplete(), !savedMidway);
  EXPECT_TRUE(messages.shown.empty());
}

int LimitOf(const CZephonDoc& doc) {
  return static_cast<const engine::IterDataBase*>(doc.Grid())->EffectiveLimit();
}

// A deep picture saved without its cells (the program's default) is opened
// complete with nothing but its pixels. Every command that repaints the
// picture from the cells, done and undone, must give back that picture: the
// cells are calculated again at the limit the picture was made with.
TEST_F(DocumentConcurrentTest, ReopenedDeepPictureSurvivesRepaintsFromItsCells) {
  // With several workers the cells may be finished in a different order from run to run, and the
  // comparison below is to the pixel.
  engine::CalcThreadPool pool(1);  // one worker: the same cells every time
  ASSERT_TRUE(pool.StartThreads());
  CZephonDoc::SetCalcPool(&pool);
  TempFolder folder;
  ScriptedUserMessages messages;
  const std::string path = folder / "seahorse.kv";
  CZephonDoc saved;
  saved.SetGridSize(48, 36);
  saved.DisplayBitmap()->Create(48, 36, 1);
  ASSERT_TRUE(saved.OnNewDocument());
  engine::FixedNumber x, y;
  // The centre is parsed from decimal text, and the calculation that moving there may start is
  // stopped before the zoom changes, so that the one complete calculation is for the final
  // location.
  x.Parse("-0.743643887037151");
  y.Parse("0.131825904205330");
  saved.SetCentre(x, y, true);
  saved.StopCalculation();
  saved.ChangeZoomCount(30, true, true);
  saved.RestartCalculation(false, 1.0);
  ASSERT_TRUE(CalculateToTheEnd(saved));
  // The test says something only if the depth has raised the limit. Otherwise a reopened document
  // that fell back to a low limit could not be told apart at the end.
  ASSERT_GT(LimitOf(saved), 1000) << "the limit follows the depth";
  ASSERT_TRUE(saved.OnSaveDocument(path));

  engine::ColourMapParams otherMapping;
  otherMapping.speed = 3.0;
  otherMapping.offset = 40;
  const struct {
    const char* name;
    // There and back must cancel out. Edges is a switch, so the same command serves twice; the
    // colour mapping returns to default parameters, which the saved picture was made with.
    std::function<void(CZephonDoc&)> there, back;
  } commands[] = {
      {"Edges", [](CZephonDoc& doc) { EXPECT_TRUE(doc.HandleCommand(+Cmd::kEdges)); },
       [](CZephonDoc& doc) { EXPECT_TRUE(doc.HandleCommand(+Cmd::kEdges)); }},
      {"colour mapping", [&](CZephonDoc& doc) { doc.OnColoursChanged(otherMapping); },
       [](CZephonDoc& doc) { doc.OnColoursChanged(engine::ColourMapParams()); }},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    CZephonDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    ASSERT_TRUE(opened.Grid()->IsComplete());
    ASSERT_FALSE(opened.Grid()->HasFirstCell()) << "saved without its cells";
    ASSERT_TRUE(SamePixels(saved.DisplayBitmap(), opened.DisplayBitmap()));
    // The file brought no cells, so the first command sets off a calculation. It has to finish
    // before the second command, and that one before the comparison, or a half-painted picture
    // would be compared.
    command.there(opened);
    ASSERT_TRUE(CalculateToTheEnd(opened));
    command.back(opened);
    ASSERT_TRUE(CalculateToTheEnd(opened));
    EXPECT_EQ(LimitOf(opened), LimitOf(saved));
    EXPECT_TRUE(SamePixels(saved.DisplayBitmap(), opened.DisplayBitmap()));
  }
  EXPECT_TRUE(messages.shown.empty());
  CZephonDoc::SetCalcPool(nullptr);
}

// The bitmap is 80 x 60 over a grid of 20 x 15, so a cell covers 4 pixels. A scroll of 8 pixels
// moves 2 cells; 1 and -3 are less than a cell and still move one cell in their direction, so that
// a small scroll is not lost; 0 moves nothing.
TEST_F(NewDocuments, ScrollSmallerThanACellMovesOneCell) {
  CZephonDoc doc;
  doc.SetGridSize(20, 15);
  doc.DisplayBitmap()->Create(80, 60, 1);
  ASSERT_TRUE(doc.OnNewDocument());
  const double step = doc.Location().columnStepX.ToDouble();
  struct Case {
    int dx;
    double cells;
  };
  for (const Case& c : {Case{1, 1}, Case{-3, -1}, Case{8, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.dx);
    engine::FixedNumber before, after;
    doc.Location().GetCentre(&before, nullptr);
    doc.Scroll(c.dx, 0);
    doc.Location().GetCentre(&after, nullptr);
    // Moving the picture right brings the points left of the centre to it.
    EXPECT_NEAR(before.ToDouble() - after.ToDouble(), c.cells * step, std::abs(step) * 1e-6);
  }
}

}  // namespace
}  // namespace app

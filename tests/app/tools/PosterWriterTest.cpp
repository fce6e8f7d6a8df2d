/*
 * Writes posters from a small calculated document and compares the BMP files with the picture the
 * view paints. Three table tests check the scheduling arithmetic alone. The others share a fixture
 * that calculates a grid, hands a PosterSource and a saver to PosterWriter, and reads back the
 * file, the points calculated or the row it stopped at. Where the pixels matter, Pillow or ffmpeg
 * decodes them, so the format is judged independently of the saver. The document has to be
 * rendered before a source is taken from it, because the expected colours and the reusable cells
 * both come from that grid.
 */
#include "app/tools/PosterWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "TempFolder.h"
#include "app/CZephonDoc.h"
#include "app/tools/Posters.h"
#include "engine/IterDataBase.h"
#include "framework/Bitmap.h"
#include "framework/BitmapSaver.h"

using namespace app::tools;

namespace app {
namespace {

// The expected values follow log2 of the larger enlargement, plus 0.9, truncated towards zero. At
// 2200 that is 1.14 + 0.9 = 2.04, giving 2; at 2140 it is 1.098 + 0.9 = 1.998, giving 1. A quarter
// gives -2 + 0.9 = -1.1, hence -1, so bits can also be taken away.
TEST(PosterSchedule, ExtraBitsRoundUpOnceTheFractionExceedsATenth) {
  struct Case {
    int posterWidth, posterHeight, gridWidth, gridHeight, bits;
  } cases[] = {
      {1000, 750, 1000, 750, 0},   // the grid's size
      {2000, 1500, 1000, 750, 1},  // twice
      {2200, 1650, 1000, 750, 2},  // 2.2 times: log2 2.2 = 1.14
      {2140, 1605, 1000, 750, 1},  // 2.14 times: log2 = 1.098, not past a tenth
      {1000, 1500, 1000, 750, 1},  // the larger enlargement of the two
      {500, 375, 1000, 750, 0},    // half: -1 + 0.9 truncates to 0
      {250, 187, 1000, 750, -1},   // a quarter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PosterExtraBits(c.posterWidth, c.posterHeight, c.gridWidth, c.gridHeight), c.bits)
        << c.posterWidth << "x" << c.posterHeight;
  }
}

// A negative value v stands for "inside up to ~v", so ~50 (-51) has to be redone for limit 100
// while ~250 need not be. The last two rows fit the same reading: -1 is ~0 and -100 is ~99, both
// short of 100.
TEST(PosterSchedule, RecalculatesMissingCellsAndOlderInsideMarkers) {
  struct Case {
    int value, limit;
    bool recalculate;
  } cases[] = {
      {0, 100, false},    {99, 100, false},
      {100, 100, false},  {~100, 100, false},  // inside at this limit
      {~250, 100, false},                      // inside at a larger limit stays inside
      {~50, 100, true},                        // inside only up to an older, smaller limit
      {-1, 100, true},                         // not calculated
      {-100, 100, true},  // a count at or above the limit, as the grid reads it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PosterNeedsRecalculation(c.value, c.limit), c.recalculate) << c.value;
  }
}

// With antialiasing the three indices are row - 1, row and row + 1, held within 0 to height - 1,
// so a poster of one row gets 0, 0, 0. Without it all three name the row itself and no
// neighbouring row is needed.
TEST(PosterSchedule, AntialiasedRowsUseTheirNeighboursAndTheEdgesThemselves) {
  struct Case {
    int row, height;
    bool antialias;
    PosterRowInputs inputs;
  } cases[] = {
      {0, 5, true, {0, 0, 1}}, {1, 5, true, {0, 1, 2}},  {4, 5, true, {3, 4, 4}},
      {0, 1, true, {0, 0, 0}}, {3, 5, false, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    const PosterRowInputs inputs = PosterRowInputsOf(c.row, c.height, c.antialias);
    EXPECT_EQ(inputs.previous, c.inputs.previous) << c.row;
    EXPECT_EQ(inputs.current, c.inputs.current) << c.row;
    EXPECT_EQ(inputs.next, c.inputs.next) << c.row;
  }
}

// A document whose cells are all calculated as the workers calculate them
// (up to the cap), and its picture as the view paints it, in colours of its
// own.
void Render(CZephonDoc& doc, int width, int height) {
  // The size comes first: the loops below address cells up to width and height, and the limit is
  // read from the grid as it stands after resizing.
  doc.SetGridSize(width, height);
  engine::IterDataHolder& grids = doc.Grids();
  const int limit = static_cast<engine::IterDataBase*>(grids.Current())->Cap();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Calculates the cell in this thread, so no pool is needed and the grid is full when the
      // loops end.
      doc.GetCalculator().CalcGridPixel(grids, doc.Location(), x, y, doc.Location().precisionBits,
                                        limit);
    }
  }
  // The cells were filled directly, so the grid is told here that it is finished.
  grids.Current()->MarkComplete();
  framework::AbstractBitmap* bitmap = doc.DisplayBitmap();
  bitmap->Create(width, height, 1);
  framework::ColourTableEntry colours[256];
  for (int i = 0; i < 256; ++i) {
    // The first member alone makes all 256 entries different, so two cells with different indices
    // cannot pass for the same colour. The third wraps modulo 256: entry 7 gets 259 - 256 = 3.
    colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 37), 0};
  }
  bitmap->SetColourTable(colours, 256);
  // Painting comes last because it needs the finished cells and a bitmap that already has its
  // size.
  grids.Current()->PaintRect({0, 0, width, height}, 1, bitmap, nullptr, true);
}

// The view's picture as RGB rows, top row first.
std::string PictureRgb(framework::AbstractBitmap* bitmap) {
  const framework::ColourTableEntry* table = bitmap->GetColourTable();
  std::string rgb;
  for (int y = 0; y < bitmap->height; ++y) {
    for (int x = 0; x < bitmap->width; ++x) {
      // The byte at the pixel's address is a table index, which holds because Render creates the
      // bitmap with one byte per pixel.
      const framework::ColourTableEntry& c = table[*bitmap->GetPixelAddress(x, y)];
      rgb += char(c.red);
      rgb += char(c.green);
      rgb += char(c.blue);
    }
  }
  return rgb;
}

// Gives each test a freshly rendered document away from the default view, a temporary folder, and
// helpers to write a poster and decode it.
class Posters : public ::testing::Test {
 protected:
  Posters() {
    doc.SetGridSize(kWidth, kHeight);
    doc.ChangeZoomCount(1.5, true, true);
    doc.Location().Scroll(7, 5);  // off the axes: no symmetry hides a flipped row
    // Zoom and scroll must come before this, since the cells are calculated for the location as it
    // is now.
    Render(doc, kWidth, kHeight);
  }

  // Writes the poster to path with that many threads.
  PosterWriter::Result Write(PosterWriter& writer, const PosterSettings& settings,
                             const std::string& path) {
    framework::BMPSaver saver;
    // Antialiased pixels are averages that need not be in the palette, so they take three bytes;
    // the others take a one-byte index.
    saver.SetSize(settings.width, settings.height, settings.antialias ? 3 : 1);
    // This source supplies the palette for the file; the writer passed in was already built with a
    // source of its own.
    const PosterSource source = PosterSourceOf(doc, settings);
    std::vector<framework::ColourTableEntry> table(256);
    for (int i = 0; i < 256; ++i) {
      const engine::Colour c = source.palette[size_t(i)];
      // A Colour is unpacked from its low byte upwards: 0x332211 becomes {0x11, 0x22, 0x33, 0}.
      table[size_t(i)] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
    }
    saver.SetColourTable(table.data(), 256);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a Result.
    EXPECT_TRUE(saver.Open(path.c_str(), nullptr, 0, settings.compressed));
    return writer.Write(saver, [](int) { return true; });
  }

  // Pillow and ffmpeg both decode the file to `rgb`; what the file declares.
  std::string Decoded(const std::string& path, const std::string& rgb, int width, int height) {
    // The expected pixels go to the script as a raw file, along with the size, since raw RGB
    // carries no dimensions.
    const std::string raw = folder / "expected.rgb";
    WriteFileText(raw, rgb);
    // Standard error joins the output, so a failing decoder's message shows up in the expectation
    // below.
    const std::string command = std::string("/usr/bin/python3 ") + POSTER_ORACLE + " " + path +
                                " " + raw + " " + std::to_string(width) + " " +
                                std::to_string(height) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // The output has been read to its end by now, so the script is not left blocked on a full
    // pipe. A status of 0 means that it ran and exited with 0.
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    return output;
  }

  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;
  TempFolder folder{"posters"};
  CZephonDoc doc;
};

// At the grid's own size each poster pixel is a cell that already exists, so no point may be
// calculated, and the compressed and plain files must decode to the same picture.
TEST_F(Posters, OfTheGridsSizeReuseEveryCellAndShowTheViewsPicture) {
  for (const bool compressed : {false, true}) {
    const std::string path = folder / "grid.bmp";
    const PosterSettings settings{kWidth, kHeight, false, compressed};
    PosterWriter writer(PosterSourceOf(doc, settings), settings);
    ASSERT_EQ(Write(writer, settings, path), PosterWriter::Result::kComplete);
    EXPECT_EQ(writer.PointsCalculated(), 0u);
    EXPECT_EQ(Decoded(path, PictureRgb(doc.DisplayBitmap()), kWidth, kHeight),
              compressed ? "8 P 1\n" : "8 P 0\n");
  }
}

TEST_F(Posters, LargerOnesShowWhatTheViewShowsAtThatSize) {
  const int width = 2 * kWidth, height = 2 * kHeight;
  const std::string path = folder / "large.bmp";
  const PosterSettings settings{width, height, false, false};
  PosterWriter writer(PosterSourceOf(doc, settings), settings);
  ASSERT_EQ(writer.ExtraBits(), 1);
  ASSERT_EQ(Write(writer, settings, path), PosterWriter::Result::kComplete);
  // At twice the size no cell is reused: all 128 * 96 = 12288 points are calculated.
  EXPECT_EQ(writer.PointsCalculated(), uint64_t(width) * height);

  // The same place rendered by a document of the poster's size. Its frame is
  // laid on the axes for its own grid, so a few edge pixels may differ.
  CZephonDoc large;
  large.Location().CopyFrom(doc.Location());
  // The iteration maximum is set separately from the location, and before Render, which reads the
  // grid's cap as its limit.
  engine::SetMaxIterations(static_cast<engine::IterDataBase*>(doc.Grid())->RequestedMaximum(),
                           large.Grid());
  Render(large, width, height);
  // With different limits, cells would be counted differently and comparing colours would prove
  // nothing.
  ASSERT_EQ(static_cast<engine::IterDataBase*>(large.Grid())->EffectiveLimit(),
            static_cast<engine::IterDataBase*>(doc.Grid())->EffectiveLimit());
  const std::string expected = PictureRgb(large.DisplayBitmap());

  const std::string decoded = folder / "decoded.rgb";
  // rgb24 makes ffmpeg expand the palette, giving the same three bytes per pixel, top row first,
  // as PictureRgb.
  ASSERT_EQ(
      std::system(
          ("ffmpeg -v error -y -i " + path + " -f rawvideo -pix_fmt rgb24 " + decoded).c_str()),
      0);
  const std::string actual = ReadFileText(decoded);
  // Equal sizes also keep the comparison below in range, as std::string::compare throws when its
  // start lies past the end.
  ASSERT_EQ(actual.size(), expected.size());
  int same = 0;
  for (size_t i = 0; i < actual.size(); i += 3) same += actual.compare(i, 3, expected, i, 3) == 0;
  // Of 12288 pixels at least 11919 must agree, which leaves room for 369 to differ.
  EXPECT_GE(same, width * height * 97 / 100);
}

TEST_F(Posters, AntialiasedOnesAre24BitAndSupersampleOnlyEdges) {
  const std::string path = folder / "antialiased.bmp";
  const PosterSettings settings{kWidth, kHeight, true, true};
  PosterWriter writer(PosterSourceOf(doc, settings), settings);
  ASSERT_EQ(Write(writer, settings, path), PosterWriter::Result::kComplete);

  // Uniform neighbourhoods show the view's colour; the others are averages
  // of nine points each.
  framework::AbstractBitmap* view = doc.DisplayBitmap();
  std::string expected = PictureRgb(view);
  engine::IterDataInterface* grid = doc.Grid();
  uint64_t edges = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // Neighbours outside the grid are replaced by the nearest edge cell, so at x = 0 the
          // left neighbour is the cell itself. This has to match the writer's treatment of edges,
          // or the edge count would differ.
          const int nx = std::clamp(x + dx, 0, kWidth - 1), ny = std::clamp(y + dy, 0, kHeight - 1);
          uniform = uniform && grid->CellValue(nx, ny) == grid->CellValue(x, y);
        }
      }
      if (uniform) continue;
      ++edges;
      // What Pillow and ffmpeg read there: the written pixel, whatever it is.
      expected.replace(size_t(y * kWidth + x) * 3, 3, "???");
    }
  }
  // Nine points for each pixel with a differing neighbour and none for the rest: uniform pixels
  // reuse their cell.
  EXPECT_EQ(writer.PointsCalculated(), 9 * edges);
  // Both kinds of pixel must occur, otherwise one half of the test would check nothing.
  ASSERT_GT(edges, 0u);
  ASSERT_LT(edges, uint64_t(kWidth) * kHeight);

  // Uncompressed 24 bits whatever was asked; the uniform pixels as the view.
  const std::string decoded = folder / "decoded.rgb";
  ASSERT_EQ(
      std::system(
          ("ffmpeg -v error -y -i " + path + " -f rawvideo -pix_fmt rgb24 " + decoded).c_str()),
      0);
  std::string actual = ReadFileText(decoded);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i += 3) {
    // Marked pixels take the decoded value and so compare equal; their colour is not judged here.
    // No table colour can be mistaken for the mark: its first two members add up to 255, while
    // three '?' are 63 each.
    if (expected.compare(i, 3, "???") == 0) expected.replace(i, 3, actual, i, 3);
  }
  EXPECT_EQ(actual, expected);
  // The expected pixels here are ffmpeg's own reading, so this checks that Pillow agrees and what
  // the header declares.
  EXPECT_EQ(Decoded(path, actual, kWidth, kHeight), "24 RGB 0\n");
}

TEST_F(Posters, ConcurrentRowsWriteTheSameBytesAsOneThread) {
  for (const bool antialias : {false, true}) {
    // 160 by 120 is no whole multiple of the grid. The last two settings run opposite to each
    // other, so one pass writes compressed palette rows and the other 24-bit ones.
    const PosterSettings settings{kWidth * 5 / 2, kHeight * 5 / 2, antialias, !antialias};
    std::string files[2];
    int k = 0;
    // 120 rows do not divide evenly among seven threads. Rows may finish out of order, yet must
    // reach the file in order.
    for (const int threads : {1, 7}) {
      files[k] = folder / ("threads" + std::to_string(threads) + ".bmp");
      PosterWriter writer(PosterSourceOf(doc, settings), settings, threads);
      ASSERT_EQ(Write(writer, settings, files[k]), PosterWriter::Result::kComplete);
      ++k;
    }
    EXPECT_EQ(ReadFileText(files[0]), ReadFileText(files[1])) << antialias;
  }
}

TEST_F(Posters, AntialiasedOnesOfAUniformAreaCalculateNothingMore) {
  // Deep inside the set every cell is the same.
  engine::FixedNumber x, y;
  x.FromDouble(-0.1);
  y.FromDouble(0.05);
  doc.Location().SetCentre(x, y);
  doc.ChangeZoomCount(6, true, true);
  // The fixture's cells belong to the old location, so the grid is calculated again after the
  // move.
  Render(doc, kWidth, kHeight);
  const PosterSettings settings{kWidth, kHeight, true, false};
  PosterWriter writer(PosterSourceOf(doc, settings), settings);
  ASSERT_EQ(Write(writer, settings, folder / "uniform.bmp"), PosterWriter::Result::kComplete);
  // Each pixel equals its neighbours and has a cell of its own, so neither supersampling nor
  // missing cells cost a point.
  EXPECT_EQ(writer.PointsCalculated(), 0u);
}

// The document goes on (its calculation, the events the meter lets through)
// while a poster is written: the poster shows it as it stood at the start.
TEST_F(Posters, ShowTheDocumentAsItStoodWhenTheyBegan) {
  // The two scales depend on different state: at 1 the poster reuses cells, which Clear would take
  // away, and at 2 it calculates from the location, which the zoom would move.
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const PosterSettings settings{kWidth * scale, kHeight * scale, false, false};
    const auto write = [&](const std::string& path, bool change) {
      // The source is taken here, before the first progress call, and is what the writer must keep
      // to.
      PosterWriter writer(PosterSourceOf(doc, settings), settings, 3);
      framework::BMPSaver saver;
      saver.SetSize(settings.width, settings.height, 1);
      saver.SetColourTable(doc.DisplayBitmap()->GetColourTable(), 256);
      EXPECT_TRUE(saver.Open(path.c_str(), nullptr, 0, false));
      return writer.Write(saver, [&](int row) {
        // The change comes at the call for row 2, once the writing is under way with three
        // threads.
        if (change && row == 2) {
          doc.ChangeZoomCount(3.0, true, true);
          doc.Grid()->Clear();
        }
        return true;
      });
    };
    const std::string before = folder / "before.bmp", during = folder / "during.bmp";
    ASSERT_EQ(write(before, false), PosterWriter::Result::kComplete);
    ASSERT_EQ(write(during, true), PosterWriter::Result::kComplete);
    EXPECT_EQ(ReadFileText(during), ReadFileText(before));
    // Undoes the zoom and refills the cleared grid, so that the next scale starts from the same
    // picture.
    doc.ChangeZoomCount(-3.0, true, true);
    Render(doc, kWidth, kHeight);
  }
}

TEST_F(Posters, StopWhenTheProgressCallSaysSo) {
  const PosterSettings settings{kWidth * 4, kHeight * 4, true, false};
  for (const int stopAt : {0, 5}) {
    PosterWriter writer(PosterSourceOf(doc, settings), settings, 3);
    framework::BMPSaver saver;
    saver.SetSize(settings.width, settings.height, 3);
    ASSERT_TRUE(saver.Open((folder / "stopped.bmp").c_str(), nullptr, 0, false));
    int last = -1;
    const auto result = writer.Write(saver, [&](int row) {
      last = row;
      // With stopAt 5 the calls for rows 0 to 4 go on and the one for row 5 refuses.
      return row < stopAt;
    });
    EXPECT_EQ(result, PosterWriter::Result::kStopped);
    EXPECT_EQ(last, stopAt);
    // The call for a row comes before that row is saved: refusing row 5 leaves rows 0 to 4, five
    // in all, and refusing row 0 leaves none.
    EXPECT_EQ(saver.rows, stopAt);
  }
}

}  // namespace
}  // namespace app

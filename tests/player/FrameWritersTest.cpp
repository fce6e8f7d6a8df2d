// The export's frame files against real readers: pngcheck and Pillow for PNG,
// ffmpeg for BMP (run-length coded 8-bit frames included); what a write that
// fails half way leaves, and that a file the user did not give up stays.
#include "player/FrameWriters.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "FileOracles.h"
#include "TempFolder.h"
#include "framework/Bitmap.h"

namespace player {
namespace {

// A frame whose every pixel differs from its neighbours in every channel, so
// that a swapped channel, a flipped row or a shifted column shows.
void Paint(framework::AbstractBitmap& bitmap) {
  framework::ColourTableEntry table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3), 0};
  if (bitmap.bytesPerPixel == 1) bitmap.SetColourTable(table, 256);
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* row = bitmap.GetRow(y);
    for (int x = 0; x < bitmap.width; ++x) {
      uint8_t* p = row + x * bitmap.bytesPerPixel;
      if (bitmap.bytesPerPixel == 1) {
        // Runs and stretches both, for the run-length coder.
        p[0] = uint8_t(x < bitmap.width / 2 ? y * 11 : x * 5 + y);
        continue;
      }
      p[0] = uint8_t(x * 3 + y);
      p[1] = uint8_t(y * 5 + 7);
      p[2] = uint8_t(x * 11 + y * 13);
      if (bitmap.bytesPerPixel == 4) p[3] = 0x5a;  // never read
    }
  }
}

// The frame as red, green, blue bytes, top row first.
std::string Rgb(framework::AbstractBitmap& bitmap) {
  std::string out;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      uint8_t bgr[4];
      bitmap.GetPixelRGB(bgr, x, y);
      out += {char(bgr[2]), char(bgr[1]), char(bgr[0])};
    }
  }
  return out;
}

// What ffmpeg decodes from a picture file, as RGB bytes.
std::string DecodedByFfmpeg(const std::string& path) {
  return CommandOutput("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 -");
}

TEST(FrameWriters, PngFramesAreEightBitRgbWithRedAndBlueInPlace) {
  TempFolder folder;
  for (int bytes : {3, 4}) {
    SCOPED_TRACE(bytes);
    framework::Bitmap frame;
    ASSERT_TRUE(frame.Create(37, 23, bytes));
    Paint(frame);
    const std::string path = folder / ("frame" + std::to_string(bytes) + ".png");
    ASSERT_TRUE(WritePngFile(path, frame, false));
    int status = -1;
    const std::string check = CommandOutput("pngcheck '" + path + "'", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("37x23, 24-bit RGB, non-interlaced"), std::string::npos) << check;
    const std::string pillow = CommandOutput(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "sys.stdout.write(im.mode + ' ' + str(im.size) + '\\n'); "
        "sys.stdout.flush(); sys.stdout.buffer.write(im.tobytes())\" '" +
        path + "'");
    const size_t newline = pillow.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(pillow.substr(0, newline), "RGB (37, 23)");
    EXPECT_TRUE(pillow.substr(newline + 1) == Rgb(frame));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  }
  framework::Bitmap indexed;
  ASSERT_TRUE(indexed.Create(8, 8, 1));
  EXPECT_FALSE(WritePngFile(folder / "indexed.png", indexed, true));
  EXPECT_FALSE(std::filesystem::exists(folder / "indexed.png.part"));
}

TEST(FrameWriters, BmpFramesReadBackWhateverTheirDepth) {
  TempFolder folder;
  for (int bytes : {1, 3, 4}) {
    SCOPED_TRACE(bytes);
    framework::Bitmap frame;
    ASSERT_TRUE(frame.Create(41, 19, bytes));
    Paint(frame);
    const std::string path = folder / ("frame" + std::to_string(bytes) + ".bmp");
    ASSERT_TRUE(SaveBmpFile(path, frame, false));
    const std::vector<uint8_t> file = ReadFileBytes(path);
    ASSERT_GE(file.size(), 54u);
    // Bits per pixel, and run-length coding for 8-bit frames only.
    EXPECT_EQ(file[28], bytes * 8);
    EXPECT_EQ(file[30], bytes == 1 ? 1 : 0);
    EXPECT_TRUE(DecodedByFfmpeg(path) == Rgb(frame));
  }
}

// A file at the frame's name stays unless the export may replace it; with
// leave, the new frame goes in.
TEST(FrameWriters, AFileThatIsThereStaysUnlessItMayBeReplaced) {
  TempFolder folder;
  framework::Bitmap frame;
  ASSERT_TRUE(frame.Create(16, 16, 4));
  Paint(frame);
  for (const char* name : {"mine.png", "mine.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = folder / name;
    WriteFileText(path, "the user's own");
    const bool png = std::string(name).ends_with(".png");
    auto write = [&](bool replace) {
      return png ? WritePngFile(path, frame, replace) : SaveBmpFile(path, frame, replace);
    };
    EXPECT_FALSE(write(false));
    EXPECT_EQ(ReadFileText(path), "the user's own");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    EXPECT_TRUE(write(true));
    EXPECT_TRUE(DecodedByFfmpeg(path) == Rgb(frame));
    std::filesystem::remove(path);
  }
}

// A PNG's partial file is made new: a link or a file at its name is never
// written into. Without replace the frame fails and both stay; with it the
// name is cleared (a link goes as a link) and the frame goes in.
TEST(FrameWriters, APngPartialFileIsMadeNewNeverThroughALink) {
  TempFolder folder;
  framework::Bitmap frame;
  ASSERT_TRUE(frame.Create(16, 16, 3));
  Paint(frame);
  const std::string mine = folder / "mine.txt";
  WriteFileText(mine, "the user's own");
  const std::string path = folder / "f.png";
  const std::string part = path + ".part";
  for (bool link : {true, false}) {
    SCOPED_TRACE(link);
    if (link) {
      ASSERT_EQ(symlink(mine.c_str(), part.c_str()), 0);
    } else {
      WriteFileText(part, "left by another export");
    }
    EXPECT_FALSE(WritePngFile(path, frame, false));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::is_symlink(part), link);
    EXPECT_EQ(ReadFileText(part), link ? "the user's own" : "left by another export");
    EXPECT_TRUE(WritePngFile(path, frame, true));
    EXPECT_TRUE(DecodedByFfmpeg(path) == Rgb(frame));
    EXPECT_FALSE(std::filesystem::exists(part));
    std::filesystem::remove(path);
  }
  EXPECT_EQ(ReadFileText(mine), "the user's own");
}

// Half written, a BMP leaves nothing and a PNG its partial file beside the
// frame's name, never under it; an earlier frame of that name stays.
TEST(FrameWriters, AWriteThatFailsHalfWayLeavesNoFrameUnderItsName) {
  TempFolder folder;
  framework::Bitmap frame;
  ASSERT_TRUE(frame.Create(300, 200, 3));
  Paint(frame);
  ASSERT_TRUE(FailsOnAFullDisk([&] { return SaveBmpFile(folder / "f.bmp", frame, true); }, 2000));
  EXPECT_FALSE(std::filesystem::exists(folder / "f.bmp"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 0);

  WriteFileText(folder / "f.png", "an earlier frame");
  ASSERT_TRUE(FailsOnAFullDisk([&] { return WritePngFile(folder / "f.png", frame, true); }, 2000));
  EXPECT_EQ(ReadFileText(folder / "f.png"), "an earlier frame");
  ASSERT_TRUE(std::filesystem::exists(folder / "f.png.part"));
  EXPECT_GT(std::filesystem::file_size(folder / "f.png.part"), 0u);

  // A folder that is not there: nothing written, nothing left.
  EXPECT_FALSE(WritePngFile(folder / "none/f.png", frame, true));
  EXPECT_FALSE(SaveBmpFile(folder / "none/f.bmp", frame, true));
}

}  // namespace
}  // namespace player

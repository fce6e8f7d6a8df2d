// The AVI writer against ffprobe and ffmpeg, which read what it writes: frame
// counts, the rate, the size rounded down to multiples of 4, the pixels of
// uncompressed frames, and the split into numbered parts.
#include "framework/video/AviWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FileOracles.h"
#include "TempFolder.h"
#include "framework/Bitmap.h"

extern "C" {
#include <libavformat/version.h>
}

namespace framework::video {
namespace {

// Frame k of a movie: every pixel's colour depends on its place and on k.
void Paint(framework::Bitmap& bitmap, int k) {
  framework::ColourTableEntry table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
  if (bitmap.bytesPerPixel == 1) bitmap.SetColourTable(table, 256);
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* row = bitmap.GetRow(y);
    for (int x = 0; x < bitmap.width; ++x) {
      const int v = (x * 3 + y * 5 + k * 11) & 255;
      if (bitmap.bytesPerPixel == 1) {
        row[x] = uint8_t(v);
      } else {
        uint8_t* p = row + x * bitmap.bytesPerPixel;
        p[0] = uint8_t(v);
        p[1] = uint8_t(y + k);
        p[2] = uint8_t(x);
      }
    }
  }
}

// The frame as the writer must store it, blue-green-red: the left columns of
// the bottom rows.
std::vector<uint8_t> Cropped(framework::Bitmap& bitmap, int width, int height) {
  std::vector<uint8_t> out;
  const int top = bitmap.height - height;
  for (int y = top; y < top + height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t rgb[4];
      bitmap.GetPixelRGB(rgb, x, y);
      out.insert(out.end(), {rgb[0], rgb[1], rgb[2]});
    }
  }
  return out;
}

// The player's export chooses the rate; the explorer's movies take 15. An
// odd size is cut to the left columns of the bottom rows in format and data
// alike.
TEST(AviWriter, FramesReadBackWithTheRateAndTheRoundedSize) {
  TempFolder temp;
  const struct {
    int bytesPerPixel, framesPerSecond;
  } cases[] = {{1, AviWriter::kFrameRate}, {3, 1}, {4, 100}};
  for (const auto& [bytesPerPixel, framesPerSecond] : cases) {
    SCOPED_TRACE(bytesPerPixel);
    framework::Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(642, 483, bytesPerPixel));
    const std::string path = temp.Path() + "/movie" + std::to_string(bytesPerPixel) + ".avi";
    AviWriter writer;
    writer.encoder = "rawvideo";
    Paint(bitmap, 0);
    ASSERT_TRUE(writer.Start(path, bitmap, framesPerSecond));
    std::vector<uint8_t> expected;
    constexpr int kFrames = 5;
    for (int k = 0; k < kFrames; ++k) {
      Paint(bitmap, k);
      ASSERT_TRUE(writer.WriteFrame(bitmap));
      const std::vector<uint8_t> frame = Cropped(bitmap, 640, 480);
      expected.insert(expected.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(writer.Close());

    auto probe = ProbeVideo(path);
    EXPECT_EQ(probe["nb_read_frames"], std::to_string(kFrames));
    EXPECT_EQ(probe["r_frame_rate"], std::to_string(framesPerSecond) + "/1");
    EXPECT_EQ(probe["width"], "640");
    EXPECT_EQ(probe["height"], "480");
    const std::string raw = temp.Path() + "/frames.raw";
    CommandOutput("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt bgr24 '" + raw + "'");
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> decoded((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(decoded.size(), expected.size());
    EXPECT_TRUE(decoded == expected);
  }
}

// The default encoder makes files a player can read, at the rounded size.
TEST(AviWriter, TheDefaultEncoderIsOfferedFirstAndWritesAValidFile) {
  const std::vector<AviEncoder> encoders = AviEncoders();
  ASSERT_FALSE(encoders.empty());
  EXPECT_EQ(encoders.front().name, DefaultAviEncoder());
  TempFolder temp;
  framework::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(99, 50, 1));
  AviWriter writer;
  ASSERT_TRUE(writer.Start(temp.Path() + "/default.avi", bitmap));
  for (int k = 0; k < 20; ++k) {
    Paint(bitmap, k);
    ASSERT_TRUE(writer.WriteFrame(bitmap));
  }
  ASSERT_TRUE(writer.Close());
  auto probe = ProbeVideo(temp.Path() + "/default.avi");
  EXPECT_EQ(probe["codec_name"], DefaultAviEncoder());
  EXPECT_EQ(probe["nb_read_frames"], "20");
  EXPECT_EQ(probe["width"], "96");
  EXPECT_EQ(probe["height"], "48");
}

// A movie larger than a part goes on in movie01.avi, movie02.avi, ...; every
// part is a whole file, and together they hold every frame.
TEST(AviWriter, ALongMovieSplitsIntoNumberedParts) {
  TempFolder temp;
  framework::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(64, 48, 3));
  const std::string path = temp.Path() + "/movie.avi";
  std::ofstream(temp.Path() + "/movie01.avi") << "an older part";
  AviWriter writer;
  writer.encoder = "rawvideo";
  writer.partSize = 30000;  // about three frames
  ASSERT_TRUE(writer.Start(path, bitmap));
  for (int k = 0; k < 10; ++k) {
    Paint(bitmap, k);
    ASSERT_TRUE(writer.WriteFrame(bitmap));
  }
  ASSERT_TRUE(writer.Close());
  int frames = 0;
  std::vector<std::string> names = {path};
  for (int part = 1;
       std::filesystem::exists(temp.Path() + "/movie0" + std::to_string(part) + ".avi"); ++part)
    names.push_back(temp.Path() + "/movie0" + std::to_string(part) + ".avi");
  ASSERT_GE(names.size(), 3u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto probe = ProbeVideo(name);
    EXPECT_EQ(probe["r_frame_rate"], "15/1");
    frames += std::stoi(probe["nb_read_frames"].empty() ? "0" : probe["nb_read_frames"]);
  }
  EXPECT_EQ(frames, 10);
}

// FNV-1a over a whole file: a fingerprint of its bytes.
uint64_t Fingerprint(const std::string& path) {
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t byte : ReadFileBytes(path)) hash = (hash ^ byte) * 1099511627211ull;
  return hash;
}

// The explorer's iteration movies keep every byte they had when the writer
// was the explorer's alone: one movie per depth and encoder, sizes that need
// the crop, and a split. The fingerprints were taken from that writer with
// the libavformat named here; another version writes other bytes in its
// headers, so the comparison needs that one.
TEST(AviWriter, IterationMoviesKeepTheirBytes) {
  if (std::string(LIBAVFORMAT_IDENT) != "Lavf59.27.100")
    GTEST_SKIP() << "fingerprints taken with Lavf59.27.100, not " << LIBAVFORMAT_IDENT;
  struct Case {
    int bytesPerPixel, width, height;
    const char* encoder;
    int64_t partSize;
    std::vector<uint64_t> fingerprints;  // movie.avi, movie01.avi, ...
  };
  const Case cases[] = {
      {1, 99, 50, "msvideo1", AviWriter::kPartSize, {0x58d8dfea9944da90ull}},
      {3, 66, 37, "msvideo1", AviWriter::kPartSize, {0xec66c200a71c54acull}},
      {4, 64, 48, "msvideo1", AviWriter::kPartSize, {0xc0f39dc9c51bc884ull}},
      {1, 42, 31, "rawvideo", AviWriter::kPartSize, {0x5d62542c4da4e76eull}},
      {4,
       42,
       31,
       "rawvideo",
       12000,
       {0xcb6a3f280b685db4ull, 0x4acbd7a0c7608d54ull, 0x22a0a84c3097ead4ull, 0x8a9434e584238454ull,
        0xb524d4a65a880c04ull}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytesPerPixel) + " " + c.encoder);
    TempFolder temp;
    framework::Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(c.width, c.height, c.bytesPerPixel));
    AviWriter writer;
    writer.encoder = c.encoder;
    writer.partSize = c.partSize;
    Paint(bitmap, 0);
    ASSERT_TRUE(writer.Start(temp / "movie.avi", bitmap));
    for (int k = 0; k < 8; ++k) {
      Paint(bitmap, k);
      ASSERT_TRUE(writer.WriteFrame(bitmap));
    }
    ASSERT_TRUE(writer.Close());
    std::vector<uint64_t> found = {Fingerprint(temp / "movie.avi")};
    for (int part = 1; std::filesystem::exists(temp / ("movie0" + std::to_string(part) + ".avi"));
         ++part)
      found.push_back(Fingerprint(temp / ("movie0" + std::to_string(part) + ".avi")));
    EXPECT_EQ(found, c.fingerprints);
  }
}

// The player asks before a part file that is already there is replaced; a
// refusal ends the movie with the part before it whole and the file left
// alone.
TEST(AviWriter, APartFileThatMayNotBeReplacedEndsTheMovie) {
  TempFolder temp;
  framework::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(64, 48, 3));
  WriteFileText(temp / "movie01.avi", "the user's file");
  AviWriter writer;
  writer.encoder = "rawvideo";
  writer.partSize = 30000;  // about three frames
  std::vector<std::string> asked;
  writer.mayReplacePart = [&](const std::string& name) {
    asked.push_back(name);
    return false;
  };
  ASSERT_TRUE(writer.Start(temp / "movie.avi", bitmap));
  int written = 0;
  while (writer.WriteFrame(bitmap)) ++written;
  EXPECT_TRUE(writer.PartRefused());
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(asked, std::vector<std::string>{temp / "movie01.avi"});
  EXPECT_EQ(ReadFileText(temp / "movie01.avi"), "the user's file");
  EXPECT_EQ(ProbeVideo(temp / "movie.avi")["nb_read_frames"], std::to_string(written));
  EXPECT_GE(written, 3);
}

// Written aside, the movie takes its name only when it is complete: until
// then, and for good when it fails, the file it replaces stays as it was.
TEST(AviWriter, AMovieWrittenAsideReplacesItsFileOnlyWhenComplete) {
  TempFolder temp;
  framework::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(64, 48, 3));
  WriteFileText(temp / "movie.avi", "an older movie");
  {
    AviWriter writer;
    writer.writeAside = true;
    ASSERT_TRUE(writer.Start(temp / "movie.avi", bitmap));
    for (int k = 0; k < 3; ++k) {
      Paint(bitmap, k);
      ASSERT_TRUE(writer.WriteFrame(bitmap));
    }
    EXPECT_EQ(ReadFileText(temp / "movie.avi"), "an older movie");
    EXPECT_TRUE(std::filesystem::exists(temp / "movie.avi.part"));
    ASSERT_TRUE(writer.Close());
  }
  EXPECT_FALSE(std::filesystem::exists(temp / "movie.avi.part"));
  EXPECT_EQ(ProbeVideo(temp / "movie.avi")["nb_read_frames"], "3");

  // A movie dropped never takes the name, and leaves nothing beside it.
  const std::string earlier = ReadFileText(temp / "movie.avi");
  {
    AviWriter writer;
    writer.writeAside = true;
    ASSERT_TRUE(writer.Start(temp / "movie.avi", bitmap));
    ASSERT_TRUE(writer.WriteFrame(bitmap));
    writer.Discard();
  }
  EXPECT_TRUE(ReadFileText(temp / "movie.avi") == earlier);
  EXPECT_FALSE(std::filesystem::exists(temp / "movie.avi.part"));

  // A disk that fills: the earlier movie stays, the frames written lie
  // beside it.
  EXPECT_TRUE(FailsOnAFullDisk(
      [&] {
        AviWriter writer;
        writer.writeAside = true;
        writer.encoder = "rawvideo";
        bool written = writer.Start(temp / "movie.avi", bitmap);
        for (int k = 0; written && k < 20; ++k) written = writer.WriteFrame(bitmap);
        // The file's errors may show only when the movie is finished. The
        // failure counts only with the system's reason.
        if (written && writer.Close()) return true;
        return writer.SystemError() != EFBIG;
      },
      40000));
  EXPECT_TRUE(ReadFileText(temp / "movie.avi") == earlier);
  EXPECT_TRUE(std::filesystem::exists(temp / "movie.avi.part"));

  // A movie that cannot start leaves nothing behind.
  framework::Bitmap tiny;
  ASSERT_TRUE(tiny.Create(2, 2, 3));
  AviWriter writer;
  writer.writeAside = true;
  EXPECT_FALSE(writer.Start(temp / "tiny.avi", tiny));
  EXPECT_FALSE(std::filesystem::exists(temp / "tiny.avi.part"));
}

TEST(AviWriter, AFileThatCannotBeMadeFailsTheStart) {
  framework::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(64, 48, 1));
  AviWriter writer;
  EXPECT_FALSE(writer.Start("/nonexistent-folder/movie.avi", bitmap));
  EXPECT_EQ(writer.SystemError(), ENOENT);
  EXPECT_FALSE(writer.WriteFrame(bitmap));
  TempFolder temp;
  for (const auto& [width, height] : {std::pair{3, 48}, std::pair{64, 3}}) {
    framework::Bitmap tiny;
    ASSERT_TRUE(tiny.Create(width, height, 1));
    EXPECT_FALSE(writer.Start(temp / "too-small.avi", tiny));
  }
  EXPECT_FALSE(writer.Start(temp / "no-rate.avi", bitmap, 0));
}

}  // namespace
}  // namespace framework::video

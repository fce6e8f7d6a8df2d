/*
 * Checks the reader of zoom movies: that fixtures of each encoding decode to their expected
 * pixels, that damaged or oversized files end loading with the right result and message, and that
 * memory and byte order stay under control. Most tests read a fixture into Bytes, change some
 * fields, and pass it to Load, which reads the header, then keyframe after keyframe, then writes
 * shared samples back. The offset helpers must be used on bytes whose counts and earlier records
 * are still as the fixture has them. The last tests work on pairs of random keyframes and skip the
 * file format.
 */
#include "player/ZoomMovie.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

#include "MovieExpectation.h"
#include "framework/IdentityPalette.h"
#include "framework/MemIOFile.h"

namespace player {

namespace {

using Bytes = std::vector<uint8_t>;

std::string FixturePath(const std::string& name) {
  return std::string(MOVIE_FIXTURES) + "/" + name;
}

// Least significant byte first, the order of the file's fields: 0x584f4f5a is stored as 5A 4F 4F
// 58. All four bytes must already exist, since the vector is not grown.
void Put32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

uint32_t Get32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// What loading a movie came to: the header's result, then the keyframes
// read and the result that ended the loading.
struct Loading {
  // -1 stays where a step was never reached, as lastResult does when the header is refused.
  int headerResult = -1;
  int loaded = 0;
  int lastResult = -1;
  std::string message;
};

Loading Load(const Bytes& bytes, ZoomMovie* movie) {
  framework::MemIOFile file(bytes.data(), bytes.size());
  Loading loading;
  loading.headerResult = movie->ReadHeader(&file, &loading.message);
  if (loading.headerResult != ZoomMovie::kDone) return loading;
  // Ends with kDone when all announced keyframes were read, and otherwise at the first other
  // result, which stays in lastResult.
  while (movie->loadedCount < movie->frameCount) {
    loading.lastResult = movie->ReadNextFrame(&file, &loading.message);
    if (loading.lastResult != ZoomMovie::kDone) break;
  }
  // Runs once, after the last keyframe, and also when loading stopped early, so the keyframes that
  // did load are finished.
  movie->WriteBackInnerPixels();
  loading.loaded = movie->loadedCount;
  return loading;
}

class MovieFixtures : public testing::TestWithParam<const char*> {};

TEST_P(MovieFixtures, ReadBackAsTheirSourcePixels) {
  const std::string name = GetParam();
  ExpectMovieReadsAs(FixturePath(name + ".kvz"), LoadExpectation(FixturePath(name + ".expect")));
}

// Every encoding from 3 to 8; edge and outside targets; frames with their
// own tables, core headers and 32-bit pixels; longer anchor blocks.
INSTANTIATE_TEST_SUITE_P(ZoomMovie, MovieFixtures,
                         testing::Values("enc3-own-tables", "enc3-core-header", "enc3-rgb32",
                                         "enc3-block24", "enc4-rle-edge", "enc4-rle-outside",
                                         "enc5-compact-edge", "enc5-rgb24", "enc6-compact-outside",
                                         "enc7-rgb24", "enc7-8bit-outside", "enc8-jpeg"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // Test names may not contain hyphens, so enc3-own-tables becomes
                           // enc3_own_tables.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(ZoomMovie, FrameZeroTableBecomesTheProgramColours) {
  ZoomMovie movie;
  const MovieExpectation e = LoadExpectation(FixturePath("enc4-rle-edge.expect"));
  ASSERT_EQ(Load(ReadWholeFile(FixturePath("enc4-rle-edge.kvz")), &movie).loaded, e.frames);
  // Loading the movie has filled this program-wide table. The expectation stores four bytes an
  // entry, in the order blue, green, red and one that is not compared.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(framework::IdentityPalette[i].blue, e.colourTable[size_t(4 * i)]);
    EXPECT_EQ(framework::IdentityPalette[i].green, e.colourTable[size_t(4 * i + 1)]);
    EXPECT_EQ(framework::IdentityPalette[i].red, e.colourTable[size_t(4 * i + 2)]);
  }
  // One hour, two minutes and 5.5 seconds, as the file stores it.
  EXPECT_DOUBLE_EQ(movie.calculationSeconds, 3725.5);
  movie.Clear();
  EXPECT_EQ(movie.loadedCount, 0);
  EXPECT_EQ(movie.frameCount, 0);
  EXPECT_TRUE(movie.Keyframes().empty());
}

// Each row: a fixture, what is done to its bytes, and how loading ends.
struct BadFile {
  const char* name;
  const char* fixture;
  // May be null, for a fixture that is already bad as stored. It gets the expectation so that it
  // can find the records.
  std::function<void(Bytes&, const MovieExpectation&)> patch;
  int headerResult;
  int loaded;      // keyframes loaded when the header read
  int lastResult;  // the result that ended the loading
  const char* message;
};

// Offsets of the fixtures' fields.
constexpr size_t kEncodingField = 8;
// These fields lie in the first 20 bytes, followed by the table, one 32-bit word per frame and 32
// bytes of doubles.
constexpr size_t kFrameCountField = 4;
constexpr size_t kTableCountField = 16;
constexpr size_t kBmpHeaders = 14 + 40;
// 256 colour entries of four bytes.
constexpr size_t kOwnTable = 1024;

// The document block's length field, after the per-frame words and doubles.
size_t DocumentLengthField(const Bytes& bytes) {
  // With 5 frames and no table this gives 20 + 20 + 32 = 72. It reads both counts from the file,
  // so it must run before either is patched.
  return 20 + 4 * (size_t(Get32(bytes, kTableCountField)) + Get32(bytes, kFrameCountField)) + 32;
}

Bytes Deflate(const Bytes& raw) {
  // compressBound is the largest size the result can have; compress then sets size to what it
  // really used, and the buffer is cut to that.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

Bytes Inflate(const Bytes& packed, size_t rawSize) {
  // rawSize must be at least the real size, or uncompress reports a full buffer. The result keeps
  // rawSize bytes.
  Bytes raw(rawSize);
  uLongf size = uLongf(rawSize);
  EXPECT_EQ(uncompress(raw.data(), &size, packed.data(), uLong(packed.size())), Z_OK);
  return raw;
}

// Replaces deflated frame `index` by the deflated result of changing its BMP.
void ChangeDeflatedFrame(Bytes& bytes, const MovieExpectation& e, int index,
                         const std::function<void(Bytes&)>& change) {
  // A record is the deflated size, the raw size and then the stream, so the stream starts 8 bytes
  // in. It ends where the next record begins, or at the end of the file for the last one. The new
  // stream may have another length, after which the offsets in e no longer fit the records behind
  // this one.
  const size_t at = size_t(e.recordOffsets[size_t(index)]);
  const size_t end = size_t(index + 1) < e.recordOffsets.size()
                         ? size_t(e.recordOffsets[size_t(index) + 1])
                         : bytes.size();
  Bytes bmp =
      Inflate(Bytes(bytes.begin() + long(at) + 8, bytes.begin() + long(end)), Get32(bytes, at + 4));
  change(bmp);
  const Bytes packed = Deflate(bmp);
  Bytes record(8);
  Put32(record, 0, uint32_t(packed.size()));
  Put32(record, 4, uint32_t(bmp.size()));
  record.insert(record.end(), packed.begin(), packed.end());
  bytes.erase(bytes.begin() + long(at), bytes.begin() + long(end));
  bytes.insert(bytes.begin() + long(at), record.begin(), record.end());
}

size_t Record(const MovieExpectation& e, int index) {
  return size_t(e.recordOffsets[size_t(index)]);
}

// The anchor record of frame `index` of an encoding-3 movie (own tables).
size_t AnchorOf(const MovieExpectation& e, int index) {
  // The anchor block sits between colour table and pixels: a four-byte tag, then the x and y in
  // the outer keyframe at +4 and +8, and those in the inner one at +12 and +16.
  return Record(e, index) + kBmpHeaders + kOwnTable;
}

// The width and height in the frame header of the JPEG image at `at`.
void SetJpegSize(Bytes& bytes, size_t at, int width, int height) {
  // Looks for FF C0, the header of a baseline JPEG frame. After the marker come two length bytes
  // and the sample precision, so the height is at +5 and the width at +7, both high byte first:
  // 16385 is written as 40 01.
  for (size_t i = at; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      bytes[i + 5] = uint8_t(height >> 8);
      bytes[i + 6] = uint8_t(height);
      bytes[i + 7] = uint8_t(width >> 8);
      bytes[i + 8] = uint8_t(width);
      return;
    }
  }
  ADD_FAILURE() << "no frame header";
}

// Makes the first bytes of the image's scan data an end-of-image marker.
void EndScanAtOnce(Bytes& bytes, size_t at) {
  for (size_t i = at; i + 3 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
      // The two length bytes after FF DA count themselves but not the marker, so the scan data
      // starts at i + 2 + length: with a length of 12, at i + 14.
      const size_t data = i + 2 + size_t(bytes[i + 2] << 8 | bytes[i + 3]);
      bytes[data] = 0xFF;
      bytes[data + 1] = 0xD9;
      return;
    }
  }
  ADD_FAILURE() << "no scan";
}

// The second limit is 2^25 pixels, so a picture can keep within the first on both sides and still
// be refused.
constexpr char kTooLarge0[] =
    "Keyframe 0 of this movie is larger than the player shows: at most 16,384 pixels a side and "
    "33,554,432 pixels in all.";
constexpr char kWithoutData0[] =
    "Keyframe 0 of this movie is corrupt: it claims far more pixels than its data holds.";

TEST(ZoomMovie, BadFilesEndLoadingAsTheyShould) {
  const char* kNotAMovie = "Error: This file is not an KV Movie file.";
  auto encodingText = [](int n) {
    return "Error: This version of the KV Movie Player cannot play this\nKV Movie because it uses "
           "type " +
           std::to_string(n) +
           " encoding. Please\ndownload a newer version of the KV Movie Player and\ntry again.";
  };
  // Kept in named strings because the cases below store pointers into them.
  static const std::string kEncoding2 = encodingText(2), kEncoding9 = encodingText(9);
  const int kOut = ZoomMovie::kOutOfData, kFail = ZoomMovie::kFailed, kOk = ZoomMovie::kDone,
            kRefused = ZoomMovie::kRefused;
  // The lambdas here and in cut capture by value: they run later from the table, when these
  // parameters are gone.
  auto field = [](size_t at, uint32_t value) {
    return [=](Bytes& b, const MovieExpectation&) { Put32(b, at, value); };
  };
  auto cut = [](std::function<size_t(const MovieExpectation&)> where) {
    return [=](Bytes& b, const MovieExpectation& e) { b.resize(where(e)); };
  };
  // Headers that fail leave -1 as the last result, which the loop does not compare. The anchor
  // rows step just over the reach allowed for keyframes of 40 x 30, from -1 to 2 times the size: x
  // = 120 is more than 80 and y = -31 is less than -30. Most other rows cut the file or overstate
  // a length, to show that out of data, failed and refused stay apart and that earlier keyframes
  // are kept.
  const BadFile cases[] = {
      {"short header", "enc3-own-tables", cut([](auto&) { return 19; }), kOut, 0, -1, ""},
      {"bad magic", "enc3-own-tables", field(0, 0x584f4f5a), kFail, 0, -1, kNotAMovie},
      {"encoding 2", "enc3-own-tables", field(kEncodingField, 2), kFail, 0, -1, kEncoding2.c_str()},
      {"encoding 9", "enc3-own-tables", field(kEncodingField, 9), kFail, 0, -1, kEncoding9.c_str()},
      {"one frame", "enc3-own-tables", field(kFrameCountField, 1), kFail, 0, -1,
       "Illegal number of frames"},
      {"1,000,001 frames", "enc3-own-tables", field(kFrameCountField, 1000001), kFail, 0, -1,
       "Illegal number of frames"},
      {"negative frame count", "enc3-own-tables", field(kFrameCountField, 0xffffffff), kFail, 0, -1,
       "Illegal number of frames"},
      // The per-frame words of a million frames run past this small file.
      {"1,000,000 frames", "enc3-own-tables", field(kFrameCountField, 1000000), kOut, 0, -1, ""},
      {"negative table", "enc3-own-tables", field(kTableCountField, 0xfffffff0), kOut, 0, -1, ""},
      {"huge table", "enc3-own-tables", field(kTableCountField, 0x7fffffff), kOut, 0, -1, ""},
      {"negative document", "enc3-own-tables",
       [](Bytes& b, auto&) { Put32(b, DocumentLengthField(b), 0xffffff00); }, kOut, 0, -1, ""},
      {"document past the end", "enc3-own-tables",
       [](Bytes& b, auto&) { Put32(b, DocumentLengthField(b), uint32_t(b.size())); }, kOut, 0, -1,
       ""},
      {"ends inside frame 4", "enc3-own-tables", cut([](auto& e) { return Record(e, 4) + 100; }),
       kOk, 4, kOut, ""},
      {"ends inside a run-length frame", "enc4-rle-edge",
       cut([](auto& e) { return Record(e, 2) + 70; }), kOk, 2, kOut, ""},
      {"ends inside a deflated frame's sizes", "enc7-rgb24",
       cut([](auto& e) { return Record(e, 1) + 6; }), kOk, 1, kOut, ""},
      {"frame 1 without its block", "enc3-no-block", nullptr, kOk, 1, kFail, "Corrupt data"},
      {"frame 1 with a block of 19 bytes", "enc3-block19", nullptr, kOk, 1, kFail, "Corrupt data"},
      {"frame 1 untagged", "enc3-untagged", nullptr, kOk, 1, kFail, "Corrupt data"},
      {"anchor far right of the keyframe", "enc3-own-tables",
       [](Bytes& b, auto& e) { Put32(b, AnchorOf(e, 2) + 4, 3 * 40); }, kOk, 2, kFail,
       "Corrupt data"},
      {"anchor far above the keyframe", "enc3-own-tables",
       [](Bytes& b, auto& e) { Put32(b, AnchorOf(e, 3) + 16, uint32_t(-31)); }, kOk, 3, kFail,
       "Corrupt data"},
      {"frame of another width", "enc3-own-tables",
       [](Bytes& b, auto& e) { Put32(b, Record(e, 2) + 18, 20); }, kOk, 2, kFail, "Corrupt data"},
      {"frame of another depth", "enc7-rgb24",
       [](Bytes& b, auto& e) {
         ChangeDeflatedFrame(b, e, 3, [](Bytes& bmp) {
           // Byte 28 is the low byte of the bits per pixel. A row of 40 pixels grows from 120 to
           // 160 bytes, which over 30 rows makes the 1200 bytes added below. Without them the
           // frame could end for lack of data and the depth would not be what is tested.
           bmp[28] = 32;                         // the same size in 32-bit pixels
           bmp.resize(bmp.size() + 40 * 30, 0);  // with the pixel bytes they need
         });
       },
       kOk, 3, kFail, "Corrupt data"},
      {"cut zlib stream", "enc7-rgb24",
       [](Bytes& b, auto& e) { Put32(b, Record(e, 2), Get32(b, Record(e, 2)) - 10); }, kOk, 2,
       kFail, "Decompression error"},
      {"raw size too small", "enc7-rgb24",
       [](Bytes& b, auto& e) { Put32(b, Record(e, 1) + 4, 100); }, kOk, 1, kFail,
       "Decompression error"},
      // The frame reads from the bytes the stream actually gives.
      {"raw size too large", "enc7-rgb24",
       [](Bytes& b, auto& e) { Put32(b, Record(e, 1) + 4, Get32(b, Record(e, 1) + 4) + 1000); },
       kOk, 5, kOk, ""},
      {"raw size of 4 GiB", "enc7-rgb24",
       [](Bytes& b, auto& e) { Put32(b, Record(e, 1) + 4, 0xffffffff); }, kOk, 5, kOk, ""},
      {"compressed size past the end", "enc7-rgb24",
       [](Bytes& b, auto& e) { Put32(b, Record(e, 4), 0x7fffffff); }, kOk, 4, kOut, ""},
      {"bitmap cut short inside good zlib data", "enc7-rgb24",
       [](Bytes& b, auto& e) { ChangeDeflatedFrame(b, e, 2, [](Bytes& bmp) { bmp.resize(500); }); },
       kOk, 2, kOut, ""},
      {"bitmap of 16 bits a pixel", "enc5-rgb24",
       [](Bytes& b, auto& e) { b[Record(e, 1) + 28] = 16; }, kOk, 1, kFail, "Error reading bitmap"},
      {"malformed JPEG", "enc8-jpeg", [](Bytes& b, auto& e) { b[Record(e, 2) + 1] = 0x00; }, kOk, 2,
       kFail, "Error reading bitmap"},
      {"JPEG frame at the end of the file", "enc8-jpeg", cut([](auto& e) { return Record(e, 3); }),
       kOk, 3, kOut, ""},
      {"JPEG trailer past the end", "enc8-jpeg", cut([](auto& e) { return Record(e, 2) - 6; }), kOk,
       1, kOut, ""},
      {"JPEG trailer of length 0", "enc8-jpeg",
       [](Bytes& b, auto& e) { Put32(b, Record(e, 2) - 28, 0); }, kOk, 1, kFail, "Corrupt data"},
      // Beyond the player's limits, with a message; the keyframes before
      // play.
      {"keyframe wider than a view", "enc3-own-tables",
       [](Bytes& b, auto& e) { Put32(b, Record(e, 0) + 18, 16385); }, kOk, 0, kRefused, kTooLarge0},
      {"deflated keyframe with more pixels than a view", "enc7-rgb24",
       [](Bytes& b, auto& e) {
         ChangeDeflatedFrame(b, e, 0, [](Bytes& bmp) {
           // Both sides are within 16,384, but 8192 * 4097 = 33,562,624 pixels is 8192 over the
           // total.
           Put32(bmp, 18, 8192);
           Put32(bmp, 22, 4097);
         });
       },
       kOk, 0, kRefused, kTooLarge0},
      {"JPEG keyframe taller than a view", "enc8-jpeg",
       [](Bytes& b, auto& e) { SetJpegSize(b, Record(e, 0), 40, 16385); }, kOk, 0, kRefused,
       kTooLarge0},
      // A few bytes that claim a large picture: run-length data that says
      // "end of bitmap", a JPEG scan that ends at once.
      {"run-length keyframe of end of bitmap alone", "enc4-rle-edge",
       [](Bytes& b, auto& e) {
         // 16,000,000 pixels are within both size limits, so the refusal has to come from
         // comparing the claim with the data.
         Put32(b, Record(e, 0) + 18, 4000);
         Put32(b, Record(e, 0) + 22, 4000);
       },
       kOk, 0, kRefused, kWithoutData0},
      {"JPEG keyframe without its scan data", "enc8-jpeg",
       [](Bytes& b, auto& e) {
         // 32,000,000 pixels, again within both limits, so that the missing scan data is what gets
         // the keyframe refused.
         SetJpegSize(b, Record(e, 0), 16000, 2000);
         EndScanAtOnce(b, Record(e, 0));
       },
       kOk, 0, kRefused, kWithoutData0},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    const MovieExpectation e = LoadExpectation(FixturePath(std::string(c.fixture) + ".expect"));
    // Read anew for each case, so that no patch carries over into the next one.
    Bytes bytes = ReadWholeFile(FixturePath(std::string(c.fixture) + ".kvz"));
    if (c.patch) c.patch(bytes, e);
    ZoomMovie movie;
    const Loading loading = Load(bytes, &movie);
    EXPECT_EQ(loading.headerResult, c.headerResult);
    EXPECT_EQ(loading.loaded, c.loaded);
    if (c.headerResult == kOk) {
      EXPECT_EQ(loading.lastResult, c.lastResult);
    }
    EXPECT_EQ(loading.message, c.message);
    // A keyframe that failed part way must not stay in the store.
    EXPECT_EQ(movie.Keyframes().size(), size_t(loading.loaded));
    // What loaded before the fault is what the file holds.
    for (int i = 0; i < loading.loaded; ++i) {
      for (int y = 0; y < e.height; ++y) {
        // Restored keyframes have masked pixels, decoded JPEG ones a tolerance.
        if (e.encoding >= 5) break;
        ASSERT_EQ(std::memcmp(movie.Keyframe(i)->GetRow(y),
                              e.pixels[size_t(i)].data() + size_t(y * e.width * e.bytesPerPixel),
                              size_t(e.width * e.bytesPerPixel)),
                  0)
            << i << " " << y;
      }
    }
  }
}

// However the keyframes come, the movie stops at the memory it may take and
// says so; the keyframes before play.
TEST(ZoomMovie, KeyframesStopAtTheMemoryAMovieMayTake) {
  for (const char* fixture : {"enc3-own-tables", "enc7-rgb24", "enc8-jpeg"}) {
    SCOPED_TRACE(fixture);
    const Bytes bytes = ReadWholeFile(FixturePath(std::string(fixture) + ".kvz"));
    ZoomMovie whole;
    ASSERT_EQ(Load(bytes, &whole).loaded, 5);
    // The five keyframes have the same size and depth, so a fifth of the total is what one takes,
    // bookkeeping included.
    const uint64_t each = whole.HeldBytes() / 5;
    EXPECT_GE(each, uint64_t(40 * 30 * whole.Keyframe(0)->bytesPerPixel));
    ZoomMovie movie;
    // Room for three and a half keyframes: the third fits and the fourth does not. The limit has
    // to be set before loading starts.
    movie.maxMovieBytes = 3 * each + each / 2;
    const Loading loading = Load(bytes, &movie);
    EXPECT_EQ(loading.loaded, 3);
    EXPECT_EQ(loading.lastResult, ZoomMovie::kRefused);
    // Position 0 means that the message begins with this text; the amount that follows is left
    // open.
    EXPECT_EQ(loading.message.find("This movie is too large to play whole: its keyframes would "
                                   "take more than "),
              0u)
        << loading.message;
    EXPECT_NE(loading.message.find("The first 3 keyframes play."), std::string::npos);
    EXPECT_LE(movie.HeldBytes(), movie.maxMovieBytes);
  }
  // The default lets the explorer's deepest movie from a full-HD view in 256
  // colours in, where the machine has the memory for it.
  EXPECT_GE(ZoomMovie::kMaxMovieBytes, 7221 * (uint64_t(1920) * 1080 + 2048));
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  // A movie may take half of the memory given, up to the fixed maximum. 0 gives that maximum and
  // not a limit of nothing.
  EXPECT_EQ(ZoomMovie::MovieMemoryFor(0), ZoomMovie::kMaxMovieBytes);
  EXPECT_EQ(ZoomMovie::MovieMemoryFor(8 * kGiB), 4 * kGiB);
  EXPECT_EQ(ZoomMovie::MovieMemoryFor(64 * kGiB), ZoomMovie::kMaxMovieBytes);
}

// A deflated movie of `frames` all-zero 24-bit keyframes of 4096 x 8192:
// each about 98 KB in the file and 96 MiB in memory, near deflate's best
// ratio.
Bytes ZeroKeyframesMovie(int frames) {
  // 4096 * 3 * 8192 = 100,663,296 bytes, which is 96 MiB and fits in 32 bits. A row is a multiple
  // of four bytes, so it needs no padding.
  constexpr uint32_t kWidth = 4096, kHeight = 8192, kPixelBytes = kWidth * 3 * kHeight;
  auto deflated = [&](bool anchored) {
    // Four bytes of tag and four 32-bit coordinates. The pixel offset at byte 10 grows by the same
    // 20, so the block lies between the headers and the pixels.
    const uint32_t extra = anchored ? 20 : 0;
    Bytes bmp(54 + extra, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    Put32(bmp, 2, 54 + extra + kPixelBytes);
    Put32(bmp, 10, 54 + extra);
    Put32(bmp, 14, 40);
    Put32(bmp, 18, kWidth);
    Put32(bmp, 22, kHeight);
    bmp[26] = 1, bmp[28] = 24;
    if (anchored) {
      std::memcpy(bmp.data() + 54, kFrameAnchorTag, 4);
      // Even i is an x and odd i a y, so the anchor joins the centres of both keyframes.
      for (int i = 0; i < 4; ++i) Put32(bmp, 58 + 4 * size_t(i), i % 2 ? kHeight / 2 : kWidth / 2);
    }
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    Bytes packed(1 << 20), out;
    const Bytes zeros(1 << 20, 0);
    // Feeds one piece of input and collects the output. A full output buffer means that deflate
    // may hold more, so it is called again until some room is left over.
    auto pump = [&](const uint8_t* data, size_t size, int flush) {
      // zlib declares its input pointer without const; deflate does not write through it.
      stream.next_in = const_cast<uint8_t*>(data);
      stream.avail_in = uInt(size);
      do {
        stream.next_out = packed.data();
        stream.avail_out = uInt(packed.size());
        deflate(&stream, flush);
        out.insert(out.end(), packed.data(), stream.next_out);
      } while (stream.avail_out == 0);
    };
    pump(bmp.data(), bmp.size(), Z_NO_FLUSH);
    // The pixels go in as 96 pieces of 1 MiB from one block of zeros, so the whole keyframe never
    // has to exist in memory.
    for (uint32_t left = kPixelBytes; left > 0; left -= std::min<uint32_t>(left, 1 << 20))
      pump(zeros.data(), std::min<uint32_t>(left, 1 << 20), Z_NO_FLUSH);
    // Z_FINISH writes out what deflate still holds and closes the stream. Without it the record
    // would be cut short.
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    Bytes record(8, 0);
    Put32(record, 0, uint32_t(out.size()));
    // The raw size covers headers, anchor block and pixels, though bmp itself holds no pixels.
    Put32(record, 4, uint32_t(bmp.size()) + kPixelBytes);
    record.insert(record.end(), out.begin(), out.end());
    return record;
  };
  // Header, no table, one word per frame, the doubles and the document length, with all that is
  // not set below left at zero. For 24 frames these are 152 bytes.
  Bytes movie(20 + 4 * size_t(frames) + 32 + 4, 0);
  std::memcpy(movie.data(), kZoomMovieTag, 4);
  Put32(movie, 4, uint32_t(frames));
  Put32(movie, 8, kEncodingDeflated);
  Put32(movie, 12, 3);
  // The first keyframe has none before it to be anchored in, so it goes without the block. The
  // later ones are identical and are deflated once, then copied.
  const Bytes first = deflated(false), later = deflated(true);
  movie.insert(movie.end(), first.begin(), first.end());
  for (int i = 1; i < frames; ++i) movie.insert(movie.end(), later.begin(), later.end());
  return movie;
}

// A line of /proc/self/status in bytes.
uint64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel writes such a line as a name, blanks, a number and "kB", with 1024 bytes to the
    // unit. stoull skips the blanks and stops at the unit. A field that is not found gives 0.
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field))) * 1024;
  }
  return 0;
}

// A movie of few bytes that decodes to gigabytes takes only what the machine
// gives a movie, and says so. The machine is a real one: a child process
// that may map only 768 MiB more than it has, whose peak resident memory is
// measured while it loads 2.35 MB of deflated keyframes worth 2.4 GB.
TEST(ZoomMovie, AMovieOfFewBytesTakesOnlyWhatTheMachineGivesIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators end the process instead of failing an allocation";
#endif
  // Built before the fork, so the child already has it mapped and its bytes do not come out of the
  // 768 MiB.
  const Bytes movie = ZeroKeyframesMovie(24);
  EXPECT_LT(movie.size(), 2400000u);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    // Gives free heap back to the system, so the sizes measured next do not contain memory that
    // loading could take without being counted.
    malloc_trim(0);
    const uint64_t mapped = StatusBytes("VmSize:");
    const rlimit limit{mapped + (768u << 20), mapped + (768u << 20)};
    // An exit code of 2 tells the parent that the limit could not be set, which fails the test
    // there. _exit leaves out the exit handlers and the buffered output that the child copied from
    // the parent.
    if (mapped == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    // The peak counts from here.
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
      // Writing 5 to this file resets the peak resident size to the current one, so that what the
      // parent needed to build the movie is not counted.
      std::fputs("5", refs);
      std::fclose(refs);
    }
    const uint64_t before = StatusBytes("VmRSS:");
    ZoomMovie zoom;
    const Loading loading = Load(movie, &zoom);
    const uint64_t peak = StatusBytes("VmHWM:");
    // The numbers go on the first line and the message after it, so the message may hold any text.
    // The growth is held at 0 because an unsigned difference below zero would wrap to a huge
    // value.
    dprintf(channel[1], "%d %d %llu\n%s", loading.loaded, loading.lastResult,
            static_cast<unsigned long long>(peak > before ? peak - before : 0),
            loading.message.c_str());
    _exit(0);
  }
  // The parent has to close its own writing end, or read would never see the end of the pipe.
  close(channel[1]);
  std::string report;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, size_t(got));
  close(channel[0]);
  int status = 0;
  // Waits after the pipe has been emptied: a child blocked on a full pipe would never exit.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  int loaded = 0, result = 0;
  unsigned long long grown = 0;
  ASSERT_EQ(std::sscanf(report.c_str(), "%d %d %llu", &loaded, &result, &grown), 3) << report;
  const std::string message = report.substr(report.find('\n') + 1);
  RecordProperty("keyframes_loaded", loaded);
  RecordProperty("peak_growth_MB", std::to_string(grown / 1000000));
  // About a quarter of the 2.4 GB that the 24 keyframes decode to, and below the 805,306,368 bytes
  // that the child may still map.
  EXPECT_LT(grown, 600000000u) << message;
  EXPECT_GE(loaded, 1);
  // At least one keyframe must play and at least one must be refused, or the limit was not at
  // work.
  EXPECT_LT(loaded, 24);
  EXPECT_EQ(result, ZoomMovie::kRefused) << message;
  EXPECT_EQ(message.find("This movie is too large to play whole: its keyframes would take more "
                         "than "),
            0u)
      << message;
  EXPECT_NE(message.find("half the memory the player can have"), std::string::npos) << message;
}

// However the drawing path changes while a movie loads, every keyframe ends
// in the order last set, and turning twice leaves the pixels as read.
TEST(ZoomMovie, KeyframesFollowTheByteOrderSetWhileTheyLoad) {
  for (const char* fixture : {"enc7-rgb24", "enc3-rgb32", "enc8-jpeg", "enc4-rle-edge"}) {
    SCOPED_TRACE(fixture);
    const Bytes bytes = ReadWholeFile(FixturePath(std::string(fixture) + ".kvz"));
    ZoomMovie plain;
    ASSERT_EQ(Load(bytes, &plain).loaded, 5);
    const auto pixels = [](const NoGdiBitmap& frame, int x, int y) {
      const uint8_t* p = frame.GetRow(y) + x * frame.bytesPerPixel;
      return std::vector<uint8_t>(p, p + frame.bytesPerPixel);
    };
    const auto expectOrder = [&](const ZoomMovie& movie, bool swapped) {
      for (int i = 0; i < movie.loadedCount; ++i) {
        // The first pixel, one inside and the last of a 40 x 30 keyframe.
        for (const auto& [x, y] : {std::pair{0, 0}, {17, 11}, {39, 29}}) {
          std::vector<uint8_t> want = pixels(*plain.Keyframe(i), x, y);
          // The order concerns the first and third byte of colour pixels. 8-bit pixels are indexes
          // and stay as read, which enc4-rle-edge covers.
          if (swapped && want.size() >= 3) std::swap(want[0], want[2]);
          ASSERT_EQ(pixels(*movie.Keyframe(i), x, y), want) << i << " " << x << " " << y;
        }
      }
    };
    ZoomMovie movie;
    framework::MemIOFile file(bytes.data(), bytes.size());
    std::string message;
    ASSERT_EQ(movie.ReadHeader(&file, &message), ZoomMovie::kDone);
    // Two keyframes are in memory when the order changes and have to be turned there; the other
    // three have to come out turned as they load.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(movie.ReadNextFrame(&file, &message), ZoomMovie::kDone);
    movie.SetByteOrder(ZoomMovie::ByteOrder::kRedGreenBlue);
    movie.SetByteOrder(ZoomMovie::ByteOrder::kRedGreenBlue);  // no second turn
    // Goes on until a read gives something other than kDone, here after the fifth keyframe.
    while (movie.ReadNextFrame(&file, &message) == ZoomMovie::kDone) {
    }
    movie.WriteBackInnerPixels();
    ASSERT_EQ(movie.loadedCount, 5);
    expectOrder(movie, true);
    movie.SetByteOrder(ZoomMovie::ByteOrder::kBlueGreenRed);
    expectOrder(movie, false);
  }
}

TEST(ZoomMovie, FrameCountsAtTheLimitsAreAccepted) {
  for (const uint32_t count : {2u, 1000000u}) {
    Bytes bytes = ReadWholeFile(FixturePath("enc3-own-tables.kvz"));
    const size_t tableEnd = 20 + 4 * size_t(Get32(bytes, kTableCountField));
    // As many per-frame words as the header announces, then the rest.
    const size_t wordsNow = Get32(bytes, kFrameCountField);
    bytes.erase(bytes.begin() + long(tableEnd), bytes.begin() + long(tableEnd + 4 * wordsNow));
    // For 1,000,000 frames this puts 4,000,000 bytes of zeros in front of the rest of the header.
    bytes.insert(bytes.begin() + long(tableEnd), 4 * size_t(count), 0);
    Put32(bytes, kFrameCountField, count);
    ZoomMovie movie;
    const Loading loading = Load(bytes, &movie);
    EXPECT_EQ(loading.headerResult, ZoomMovie::kDone) << count;
    EXPECT_EQ(movie.frameCount, int(count));
    // The five keyframes the file holds, and stores that hold only them.
    EXPECT_EQ(loading.loaded, std::min(5, int(count)));
    // The store must grow with what was loaded and not be sized from the announced count.
    EXPECT_EQ(movie.Anchors().size(), size_t(loading.loaded));
  }
}

// A 320 x 240 8-bit keyframe of random pixels, the same for the same seed.
struct Pattern8 : NoGdiBitmap {
  // Two patterns of one seed are identical, so the tests make a second one to keep the pixels from
  // before a call.
  explicit Pattern8(unsigned seed) {
    EXPECT_TRUE(Create(320, 240, 1));
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) GetRow(y)[x] = uint8_t(random());
    }
  }
};

TEST(ZoomMovie, RestoreFillsTheCompactedRowsFromTheOuterKeyframe) {
  // 320 x 240 with anchor (100, 80, 115, 90): the even rows of the inner
  // keyframe hold their 160 even-column pixels, then filler.
  Pattern8 outer(1);
  const Pattern8 full(2);
  Pattern8 inner(2);
  for (int y = 0; y < 240; y += 2) {
    // Packs the even columns to the front of the row: byte 1 holds what belongs in column 2. The
    // filler must not show up in the result.
    for (int x = 0; x < 320; ++x) inner.GetRow(y)[x] = x < 160 ? full.GetRow(y)[2 * x] : 0xEE;
  }
  const FrameAnchor anchor{100, 80, 115, 90};
  ZoomMovie::RestoreKnownPixels(&outer, &inner, anchor);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The inner anchor (115, 90) is odd in x and even in y, so pixels at odd x and even y
      // coincide with pixels of the outer keyframe. x - 115 and y - 90 are even there, so halving
      // is exact on both sides of the anchor.
      const bool known = y % 2 == 0 && x % 2 == 1;
      const uint8_t want =
          known ? outer.GetRow(80 + (y - 90) / 2)[100 + (x - 115) / 2] : full.GetRow(y)[x];
      ASSERT_EQ(inner.GetRow(y)[x], want) << x << " " << y;
    }
  }
  EXPECT_EQ(inner.GetRow(90)[115], outer.GetRow(80)[100]);
  // The same rule far from the anchor: 100 + (1 - 115) / 2 = 43 and 80 + (0 - 90) / 2 = 35.
  EXPECT_EQ(inner.GetRow(0)[1], outer.GetRow(35)[43]);
}

TEST(ZoomMovie, RestoreNearAnEdgeStaysInsideBothKeyframes) {
  // The explorer's own edge anchors: the inner keyframe hangs over the outer
  // one's right (bottom) edge; pixels whose source lies beyond it keep what
  // the row held there.
  for (const FrameAnchor anchor : {FrameAnchor{319, 120, 280, 120}, FrameAnchor{160, 239, 160, 210},
                                   FrameAnchor{-100, -60, -34, -20}}) {
    Pattern8 outer(3);
    Pattern8 inner(4);
    const Pattern8 stored(4);
    ZoomMovie::RestoreKnownPixels(&outer, &inner, anchor);
    // The low bit gives 0 or 1 for negative anchors as well, where % 2 would give -1 for odd ones.
    const int p = anchor.innerX & 1;
    for (int y = anchor.innerY & 1; y < 240; y += 2) {
      const int sy = anchor.outerY + (y - anchor.innerY) / 2;
      int k = 0;
      for (int x = 0; x < 320; ++x) {
        if ((x & 1) != p) {
          // Columns of the other parity come from the packed front of the row, one after another,
          // whether or not the source row exists.
          ASSERT_EQ(inner.GetRow(y)[x], stored.GetRow(y)[k++]);
          continue;
        }
        const int sx = anchor.outerX + (x - anchor.innerX) / 2;
        // With anchor (319, 120, 280, 120), x = 280 reads outer column 319 and x = 282 would read
        // 320, which is outside. With (-100, -60, -34, -20) the source is inside from x = 166 and
        // y = 100 on.
        const bool inside = sx >= 0 && sx < 320 && sy >= 0 && sy < 240;
        ASSERT_EQ(inner.GetRow(y)[x], inside ? outer.GetRow(sy)[sx] : stored.GetRow(y)[x])
            << anchor.outerX << " " << x << " " << y;
      }
    }
  }
}

TEST(ZoomMovie, WriteBackCopiesTheSharedSamplesOutward) {
  // (x0, y0) = (43, 35) for the Part's anchor; the edge anchors reach past
  // the right and bottom edges (x0 = 179, y0 = 134) or start beyond the left
  // and top ones (x0 = -20, y0 = -10), where only the overlap is copied.
  const struct {
    FrameAnchor anchor;
    // The outer pixel that belongs to the first shared inner one: x0 = outerX + (fx - innerX) / 2,
    // where fx is the low bit of innerX. For the second row 319 + (0 - 280) / 2 = 179.
    int x0, y0;
  } cases[] = {
      {{100, 80, 115, 90}, 43, 35},
      {{319, 239, 280, 210}, 179, 134},
      {{0, 0, 40, 20}, -20, -10},
      {{5, 7, 61, 37}, -25, -11},
  };
  for (const auto& c : cases) {
    Pattern8 outer(5);
    const Pattern8 before(5);
    const Pattern8 inner(6);
    ZoomMovie::WriteBackInnerPixels(&outer, inner, c.anchor);
    const int fx = c.anchor.innerX & 1, fy = c.anchor.innerY & 1;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        // The way back from an outer pixel to its inner one, two inner pixels for each outer step.
        // In the first case (43, 35) maps to (1, 0) and the last shared column, 202, to 319.
        const int ix = fx + 2 * (x - c.x0), iy = fy + 2 * (y - c.y0);
        const bool shared = x >= c.x0 && y >= c.y0 && ix < 320 && iy < 240;
        // Outer pixels beyond the overlap must be as they were, so this also catches writes that
        // wrap into a neighbouring row.
        ASSERT_EQ(outer.GetRow(y)[x], shared ? inner.GetRow(iy)[ix] : before.GetRow(y)[x])
            << c.anchor.outerX << ": " << x << " " << y;
      }
    }
  }
}

}  // namespace

}  // namespace player

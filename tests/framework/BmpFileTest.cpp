/*
 * Checks writing and reading BMP pictures, with an optional block of extra data between the colour
 * table and the pixels. Most tests build a file in memory, through the writer or from a
 * BmpFixture, then read it back and compare pixels, block and header fields. Others feed damaged,
 * oversized or unusual files and expect a refusal. The last groups save to real folders, some in a
 * child process with a file size limit or without privileges, and check the reported cause, the
 * old file and the absence of leftovers.
 */
#include "framework/BmpFile.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "BitmapTestSupport.h"
#include "BmpFixtures.h"
#include "TempFolder.h"
#include "WithoutPrivileges.h"
#include "framework/Bitmap.h"
#include "framework/MemIOFile.h"

namespace framework {

namespace {

// Reads a little-endian header field. Each byte is widened before its shift, so that a top byte of
// 128 or more does not end up in the sign bit of an int. The caller must make sure that four bytes
// exist at the offset.
uint32_t Field32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

uint16_t Field16(const Bytes& bytes, size_t at) {
  return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes bytes(n);
  // The i / 5 term shifts the sequence, so that it does not simply repeat every 256 bytes and a
  // block read from the wrong offset is noticed.
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(seed + i * 7 + i / 5);
  return bytes;
}

// Returns a copy, because the buffer belongs to the stream that ends here. An empty block is
// passed as null, and a failed write marks the test as failed without stopping it.
Bytes Written(AbstractBitmap& bitmap, const Bytes& block, int type) {
  MemIOFile out;
  EXPECT_TRUE(
      WriteBmpStream(&out, &bitmap, block.empty() ? nullptr : block.data(), block.size(), type));
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

// Either output may be null: without a bitmap reading stops before the pixels, and without a block
// the block is skipped.
bool Read(const Bytes& file, AbstractBitmap* bitmap, Bytes* block) {
  MemIOFile in(file.data(), file.size());
  return ReadBmpStream(&in, bitmap, block);
}

TEST(BmpFile, EightBitFileWithABlockRoundTrips) {
  TempFolder folder;
  const std::string path = folder / "picture.kv";
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(37, 11, 1));
  FillPicture(bitmap);
  const Bytes block = Pattern(100, 1);
  ASSERT_TRUE(SaveBmpFile(path.c_str(), &bitmap, block.data(), block.size(), false));

  const Bytes file = ReadFileBytes(path);
  EXPECT_EQ(Field32(file, 10), 1178u);  // 54 + 1024 + 100
  EXPECT_EQ(Field32(file, 2), file.size());
  // Rows are padded to a multiple of four bytes, so 37 pixels take 40.
  EXPECT_EQ(file.size(), 1178u + 40 * 11);
  EXPECT_EQ(Field32(file, 14), 40u);
  EXPECT_EQ(Field16(file, 28), 8);
  EXPECT_EQ(Field32(file, 30), 0u);     // compression
  EXPECT_EQ(Field32(file, 38), 3000u);  // pixels per metre
  EXPECT_EQ(Field32(file, 46), 256u);   // colours used
  // The block starts after the 54 header bytes and the 1024 of the table, and ends where the
  // pixels begin.
  EXPECT_EQ(Bytes(file.begin() + 1078, file.begin() + 1178), block);

  Bitmap back;
  Bytes blockBack;
  ASSERT_TRUE(LoadBmpFile(path.c_str(), &back, &blockBack));
  EXPECT_EQ(blockBack, block);
  EXPECT_TRUE(SamePixels(back, bitmap));
  EXPECT_EQ(std::memcmp(back.GetColourTable(), bitmap.GetColourTable(), 1024), 0);
}

TEST(BmpFile, EveryPixelSizeAndTypeRoundTrips) {
  const struct {
    int bytesPerPixel, type;
    size_t block;
    bool runLength;
  } cases[] = {
      {1, kBmpUncompressed, 0, false}, {1, kBmpRunLength, 3, true},
      {3, kBmpUncompressed, 1, false}, {3, kBmpRunLength, 100, false},  // true colour: never coded
      {4, kBmpUncompressed, 7, false}, {4, kBmpRunLengthNoTable, 0, false},
  };
  for (const auto& c : cases) {
    // The small widths give different amounts of row padding, 64 gives none for any pixel size,
    // and 301 is longer than the 255 pixels one run can hold.
    for (const int width : {1, 2, 3, 5, 64, 301}) {
      Bitmap bitmap;
      ASSERT_TRUE(bitmap.Create(width, 6, c.bytesPerPixel));
      FillPicture(bitmap);
      const Bytes block = Pattern(c.block, 9);
      const Bytes file = Written(bitmap, block, c.type);
      // Only 8-bit pictures carry a colour table, of 256 entries with four bytes each.
      const uint32_t table = c.bytesPerPixel == 1 ? 1024 : 0;
      EXPECT_EQ(Field32(file, 10), 54 + table + c.block) << width;
      EXPECT_EQ(Field32(file, 30), c.runLength ? 1u : 0u) << width;
      // The image size field counts the coded bytes when run-length coding is used and stays 0
      // otherwise.
      EXPECT_EQ(Field32(file, 34), c.runLength ? file.size() - Field32(file, 10) : 0u) << width;
      EXPECT_EQ(Field32(file, 2), file.size());
      Bitmap back;
      Bytes blockBack;
      ASSERT_TRUE(Read(file, &back, &blockBack)) << c.bytesPerPixel << " " << width;
      EXPECT_EQ(blockBack, block);
      EXPECT_TRUE(SamePixels(back, bitmap)) << c.bytesPerPixel << " " << c.type << " " << width;
    }
  }
}

TEST(BmpFile, PixelsAtAnOddOffsetAreCodedWithoutStretches) {
  // Some readers place a stretch's padding byte by its file offset.
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(50, 3, 1));
  FillPicture(bitmap);
  // Two block bytes put the pixels at offset 1080 and three put them at 1081, so the block size
  // alone decides between even and odd.
  for (const size_t block : {2, 3}) {
    const Bytes file = Written(bitmap, Pattern(block, 0), kBmpRunLength);
    bool stretches = false;
    // Walks the coded data in pairs. A nonzero first byte is a run, and a zero one followed by 3
    // or more is a stretch of that many plain pixels, padded to an even length. For 5 pixels the
    // walk skips 6 bytes besides the pair itself.
    for (size_t at = Field32(file, 10); at + 1 < file.size(); at += 2) {
      if (file[at] != 0) continue;
      if (file[at + 1] >= 3) {
        stretches = true;
        at += file[at + 1] + (file[at + 1] & 1);
      }
    }
    EXPECT_EQ(stretches, block % 2 == 0) << block;
    Bitmap back;
    ASSERT_TRUE(Read(file, &back, nullptr));
    EXPECT_TRUE(SamePixels(back, bitmap));
  }
}

TEST(BmpFile, MovieFramesLeaveOutTheTableAndCarryTheStreamSize) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(16, 4, 1));
  FillPicture(bitmap);
  MemIOFile out;
  // Bytes written earlier make the picture start at offset 4, so header fields that depend on the
  // stream position can be told from those that count from the picture's start.
  out.Write("HEAD", 4);
  ASSERT_TRUE(WriteBmpStream(&out, &bitmap, "xy", 2, kBmpRunLengthNoTable));
  const Bytes file(out.GetBuffer(), out.GetBuffer() + out.GetSize());
  EXPECT_EQ(out.Tell(), out.GetSize());
  EXPECT_EQ(file[4], 'B');
  EXPECT_EQ(Field32(file, 4 + 2), file.size());  // the whole stream
  EXPECT_EQ(Field32(file, 4 + 10), 54u + 2);
  EXPECT_EQ(Field32(file, 4 + 30), 1u);
  // The coded size leaves out the 4 bytes before the picture and the 56 of headers and block.
  EXPECT_EQ(Field32(file, 4 + 34), file.size() - 4 - 56);
  EXPECT_EQ(Field32(file, 4 + 46), 256u);  // the table is the first frame's

  // Read back as a movie frame: no table, so the block and pixels are found
  // where they are and the bitmap keeps the table it has.
  Bitmap back;
  ASSERT_TRUE(back.Create(16, 4, 1));
  ColourTableEntry kept[256] = {};
  // One entry that the picture's own table would not hold, to show that reading a frame leaves the
  // table alone.
  kept[7] = {1, 2, 3, 0};
  back.SetColourTable(kept, 256);
  MemIOFile in(file.data() + 4, file.size() - 4);
  Bytes block;
  ASSERT_TRUE(ReadBmpStream(&in, &back, &block, /*withColourTable=*/false));
  EXPECT_EQ(block, (Bytes{'x', 'y'}));
  EXPECT_TRUE(SamePixels(back, bitmap));
  EXPECT_EQ(back.GetColourTable()[7], kept[7]);
}

TEST(BmpFile, BlocksAreHandedOverOnlyWhenWanted) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(3, 3, 3));
  FillPicture(bitmap);
  const Bytes withBlock = Written(bitmap, Pattern(10, 4), kBmpUncompressed);
  const Bytes without = Written(bitmap, {}, kBmpUncompressed);

  // Filled beforehand, so that an empty result shows the reader cleared it.
  Bytes block = {1, 2, 3};
  Bitmap back;
  ASSERT_TRUE(Read(without, &back, &block));
  EXPECT_TRUE(block.empty());                    // a file from elsewhere hands over nothing
  ASSERT_TRUE(Read(withBlock, &back, nullptr));  // skipped
  EXPECT_TRUE(SamePixels(back, bitmap));
  ASSERT_TRUE(Read(withBlock, nullptr, &block));  // headers and block only
  EXPECT_EQ(block, Pattern(10, 4));
  // 54 header bytes and the 10 of the block, so the data ends exactly where the pixels should
  // begin. That is enough without a bitmap and too little with one.
  const Bytes headersOnly(withBlock.begin(), withBlock.begin() + 64);
  EXPECT_TRUE(Read(headersOnly, nullptr, &block));
  EXPECT_FALSE(Read(headersOnly, &back, &block));
}

TEST(BmpFile, ReadsOtherHeaderFormsAndTableSizes) {
  // Each row reads differently from left and right, and the second reverses the first, so a
  // swapped row order or direction changes the corners checked below.
  const Bytes indexes = {0, 1, 2, 3, 3, 2, 1, 0};  // two rows of four, bottom first
  const struct {
    const char* name;
    BmpFixture file;
    int tableEntries;  // entries of TestTable expected in the bitmap
  } cases[] = {
      {"40-byte header", {.table = TestTable(256), .pixels = indexes}, 256},
      {"108-byte header", {.headerSize = 108, .table = TestTable(256), .pixels = indexes}, 256},
      {"124-byte header", {.headerSize = 124, .table = TestTable(256), .pixels = indexes}, 256},
      {"core header", {.headerSize = 12, .table = TestTable(256, 3), .pixels = indexes}, 256},
      {"short table", {.coloursUsed = 4, .table = TestTable(4), .pixels = indexes}, 4},
      {"short table, long header",
       {.headerSize = 124,
        .coloursUsed = 5,
        .table = TestTable(5),
        .block = {7, 7},
        .pixels = indexes},
       5},
  };
  for (const auto& c : cases) {
    Bitmap bitmap;
    Bytes block;
    ASSERT_TRUE(Read(c.file.Build(), &bitmap, &block)) << c.name;
    EXPECT_EQ(block, c.file.block) << c.name;
    ASSERT_EQ(bitmap.width, 4);
    // The first stored row is the bottom one, y = 1, and starts with index 0.
    EXPECT_EQ(bitmap.GetPixelIndex(0, 1), 0) << c.name;  // bottom row first
    EXPECT_EQ(bitmap.GetPixelIndex(3, 1), 3) << c.name;
    EXPECT_EQ(bitmap.GetPixelIndex(0, 0), 3) << c.name;
    const ColourTableEntry* table = bitmap.GetColourTable();
    for (int i = 0; i < c.tableEntries; ++i) {
      // The fourth byte must be 0 whatever the form of the table, including the core header's,
      // which stores only three bytes an entry.
      ASSERT_EQ(table[i], (ColourTableEntry{uint8_t(i), uint8_t(2 * i), uint8_t(255 - i), 0}))
          << c.name << " entry " << i;
    }
  }
}

TEST(BmpFile, TrueColourFilesMayCarryATable) {
  // A 24-bit file that states two colours has a table to skip before the block.
  BmpFixture fixture{.width = 1, .height = 1, .bits = 24, .coloursUsed = 2};
  // These two entries lie between the headers and the block. A reader that took true colour to
  // mean no table would hand over table bytes as the block.
  fixture.table = TestTable(2);
  fixture.block = {5, 6, 7};
  // One pixel of three bytes and a fourth byte to pad the row.
  fixture.pixels = {10, 20, 30, 0};
  Bitmap bitmap;
  Bytes block;
  ASSERT_TRUE(Read(fixture.Build(), &bitmap, &block));
  EXPECT_EQ(block, (Bytes{5, 6, 7}));
  EXPECT_EQ(bitmap.GetPixelAddress(0, 0)[2], 30);
}

TEST(BmpFile, RefusesWhatItDoesNotRead) {
  const Bytes row = {1, 2, 3, 4};
  // Each entry departs from a readable file in the way its name says: kinds of picture that are
  // not supported, and files whose data ends before the sizes in their headers are met.
  const struct {
    const char* name;
    BmpFixture file;
  } cases[] = {
      {"top-down rows", {.height = -2, .table = TestTable(256), .pixels = Pattern(8, 0)}},
      {"4-bit pixels", {.bits = 4, .table = TestTable(16), .pixels = Pattern(8, 0)}},
      {"16-bit pixels", {.bits = 16, .pixels = Pattern(16, 0)}},
      {"no width", {.width = 0, .table = TestTable(256)}},
      {"bit fields", {.bits = 32, .compression = 3, .pixels = Pattern(32, 0)}},
      {"run-length true colour",
       {.bits = 24, .compression = 1, .imageSize = 4, .pixels = {0, 0, 0, 1}}},
      {"short header", {.headerSize = 16, .table = TestTable(256), .pixels = Pattern(8, 0)}},
      {"short pixels", {.table = TestTable(256), .pixels = Pattern(7, 0)}},
      {"short table", {.table = TestTable(100)}},
      {"block past the end", {.table = TestTable(256), .pixels = row, .offsetAdjust = 5}},
      {"delta escape",
       {.compression = 1,
        .imageSize = 10,
        .table = TestTable(256),
        .pixels = {0, 2, 1, 0, 4, 9, 0, 0, 0, 1}}},
      {"coded size past the end",
       {.compression = 1,
        .imageSize = 11,
        .table = TestTable(256),
        .pixels = {4, 9, 0, 0, 4, 9, 0, 0, 0, 1}}},
  };
  for (const auto& c : cases) {
    Bitmap bitmap;
    Bytes block;
    EXPECT_FALSE(Read(c.file.Build(), &bitmap, &block)) << c.name;
  }
  // The two signature letters are swapped.
  const Bytes notBmp = {'M', 'B', 0, 0};
  Bitmap bitmap;
  EXPECT_FALSE(Read(notBmp, &bitmap, nullptr));
  BmpFixture good{.table = TestTable(256), .pixels = Pattern(8, 0)};
  const Bytes file = good.Build();
  // Tries each length from an empty file to one byte short, so the cut falls inside every part:
  // headers, table and pixels.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    // However short, a cut-off file reads as a short read, never as a
    // malformed one: a movie reader waits for more data on the first.
    MemIOFile in(file.data(), cut);
    EXPECT_FALSE(ReadBmpStream(&in, &bitmap, nullptr)) << cut;
    EXPECT_TRUE(in.error) << cut;
  }
  EXPECT_TRUE(Read(file, &bitmap, nullptr));
  const Bytes fourBit =
      BmpFixture{.bits = 4, .table = TestTable(16), .pixels = Pattern(8, 0)}.Build();
  MemIOFile in(fourBit.data(), fourBit.size());
  EXPECT_FALSE(ReadBmpStream(&in, &bitmap, nullptr));
  // The counterpart of the cut-off files: this one is complete but unsupported, so the read fails
  // while the stream reports no error and a reader would not wait for more.
  EXPECT_FALSE(in.error);
}

TEST(BmpFile, HostileSizesAreRefusedBeforeAnyAllocation) {
  // Sizes that would allocate gigabytes or run the row arithmetic past 32 bits
  // fail cleanly on a file of a few bytes.
  const struct {
    // The products are chosen to be large: 0x10000 by 0x10000 pixels make 2^32 bytes, which wraps
    // to 0 in 32 bits.
    const char* name;
    BmpFixture file;
  } cases[] = {
      {"huge width", {.width = 0x7fffffff, .height = 1, .bits = 32, .pixels = Pattern(64, 0)}},
      {"huge height", {.width = 1, .height = 0x7fffffff, .bits = 24, .pixels = Pattern(64, 0)}},
      {"both large",
       {.width = 0x10000, .height = 0x10000, .table = TestTable(256), .pixels = Pattern(64, 0)}},
      {"coded, huge picture",
       {.width = 0x40000000,
        .height = 2,
        .compression = 1,
        .imageSize = 2,
        .table = TestTable(256),
        .pixels = {0, 1}}},
      {"coded, huge size",
       {.compression = 1, .imageSize = 0xfffffff0, .table = TestTable(256), .pixels = {0, 1}}},
      {"huge block",
       {.table = TestTable(256), .pixels = Pattern(8, 0), .offsetAdjust = 0x7ff00000}},
  };
  for (const auto& c : cases) {
    Bitmap bitmap;
    Bytes block;
    EXPECT_FALSE(Read(c.file.Build(), &bitmap, &block)) << c.name;
    // The block must stay empty too, also where the stated offset alone asks for one of about 2
    // GB.
    EXPECT_TRUE(block.empty()) << c.name;
  }
}

TEST(BmpFile, AnOffsetInsideTheHeadersMeansNoBlock) {
  // The pixels follow the table; nothing is handed over and the stream never
  // moves backwards.
  for (const int64_t adjust : {-1, -100, -1078}) {  // -1078: offset 0
    BmpFixture fixture{.table = TestTable(256), .pixels = {1, 2, 3, 4, 5, 6, 7, 8}};
    // The adjustment moves only the offset stated in the header; the pixels themselves still
    // follow the table at 1078.
    fixture.offsetAdjust = adjust;
    Bitmap bitmap;
    Bytes block = {9};
    ASSERT_TRUE(Read(fixture.Build(), &bitmap, &block)) << adjust;
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(bitmap.GetPixelIndex(0, 1), 1);
    // The last of the eight stored bytes ends the second row, which is the top one.
    EXPECT_EQ(bitmap.GetPixelIndex(3, 0), 8);
  }
}

TEST(BmpFile, RunLengthFilesFromOtherWritersRead) {
  // Rows that end early (end of line) and a picture that ends early (end of
  // bitmap) leave black pixels, even in a bitmap that held a picture before.
  BmpFixture fixture{.width = 4, .height = 3, .compression = 1, .table = TestTable(256)};
  fixture.pixels = {2, 7, 0, 0,   // bottom row: two pixels, then end of line
                    4, 8,         // middle row, full, no end of line needed
                    0, 0,         // its end of line
                    1, 9, 0, 1};  // top row: one pixel, then end of bitmap
  // The image size has to cover the coded data up to and including the end of bitmap.
  fixture.imageSize = uint32_t(fixture.pixels.size());
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(4, 3, 1));
  // A value that occurs nowhere in the file, so pixels left over from the earlier picture would
  // show.
  for (int y = 0; y < 3; ++y) std::memset(bitmap.GetRow(y), 0xee, 4);
  ASSERT_TRUE(Read(fixture.Build(), &bitmap, nullptr));
  // Written from the top row down, the reverse of the order in the file.
  const uint8_t expected[3][4] = {{9, 0, 0, 0}, {8, 8, 8, 8}, {7, 7, 0, 0}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap.GetPixelIndex(x, y), expected[y][x]) << x << y;
  }
}

// Run-length data stands for at most 128 pixel bytes a coded byte (and a
// little over): two bytes that say "end of bitmap" make no large picture,
// while the program's own flat pictures, the best coded there are, read.
TEST(BmpFile, CodedPicturesAreBoundedByTheirData) {
  const Bytes endOfBitmap = {0, 1};
  // Two coded bytes at 128 pixels each account for 256, and the other 1024 are the margin.
  ASSERT_EQ(MaxRle8PixelBytes(2), 1280u);
  // The first two sizes lie on either side of the limit: 32 x 40 is exactly 1280 pixels and 32 x
  // 41 is 1312.
  for (const auto& [width, height, reads] :
       {std::tuple{32, 40, true}, {32, 41, false}, {4096, 64, false}, {20000, 20000, false}}) {
    BmpFixture fixture{.width = width,
                       .height = height,
                       .compression = 1,
                       .imageSize = 2,
                       .table = TestTable(256),
                       .pixels = endOfBitmap};
    Bitmap bitmap;
    EXPECT_EQ(Read(fixture.Build(), &bitmap, nullptr), reads) << width << " x " << height;
    const Bytes file = fixture.Build();
    MemIOFile facts(file.data(), file.size());
    BmpPicture picture;
    // Reading only the facts succeeds for all four files, including those whose pixels are
    // refused, so a caller can learn the size without loading the picture.
    ASSERT_TRUE(ReadBmpPicture(&facts, &picture));
    EXPECT_TRUE(picture.runLength);
    EXPECT_EQ(picture.codedBytes, 2u);
    EXPECT_EQ(picture.width, width);
  }
  // One full run, a full run and a single pixel, and many runs in a row. At 16384 a row takes 65
  // runs and an end of line, 132 bytes, or about 124 pixels a byte, which is still below the bound
  // of 128.
  for (const int width : {255, 256, 16384}) {
    Bitmap flat;
    ASSERT_TRUE(flat.Create(width, 8, 1));
    Bitmap back;
    EXPECT_TRUE(Read(Written(flat, {}, kBmpRunLength), &back, nullptr)) << width;
  }
}

TEST(BmpFile, FailedLoadsLeaveNothingHalfLoaded) {
  TempFolder folder;
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(4, 2, 1));
  FillPicture(bitmap);
  const Bytes file = Written(bitmap, Pattern(20, 3), kBmpUncompressed);
  const std::string path = folder / "cut.bmp";
  WriteFileBytes(path, Bytes(file.begin(), file.end() - 1));  // the last row cut short

  Bitmap back;
  ASSERT_TRUE(back.Create(4, 2, 1));
  Bytes block = {1};
  EXPECT_FALSE(LoadBmpFile(path.c_str(), &back, &block));
  // The bitmap was valid before the call, so a failed load gives up the old picture instead of
  // keeping it or a part of the new one.
  EXPECT_FALSE(back.IsValid());
  EXPECT_TRUE(block.empty());
  EXPECT_FALSE(LoadBmpFile((folder / "missing.bmp").c_str(), &back, &block));
  WriteFileBytes(path, file);
  // The same bitmap and block can be used again after failures.
  EXPECT_TRUE(LoadBmpFile(path.c_str(), &back, &block));
  EXPECT_EQ(block, Pattern(20, 3));
}

// Runs save in a child process whose files may not grow past limit bytes, as
// on a full disk; true when the child's save reported failure.
bool SaveFailsOnAFullDisk(const std::function<bool()>& save, rlim_t limit) {
  const pid_t child = fork();
  // Without a child nothing was tried, so the answer is false and the calling test fails.
  if (child < 0) return false;
  if (child == 0) {
    // Going over the limit would otherwise end the child with a signal. When that is ignored, the
    // write fails with EFBIG and the save has an error to report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    // The limit applies to the child alone, so the parent can go on writing large files.
    setrlimit(RLIMIT_FSIZE, &fileSize);
    // Leaves at once, without running the destructors or exit handlers copied from the parent,
    // which could remove the test's folder. Exit code 0 stands for a save that failed as expected.
    _exit(save() ? 1 : 0);
  }
  int status = 0;
  // A child that was killed or crashed does not count as a reported failure.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  // The order of a directory listing is not defined, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BmpFile, AFailedSaveKeepsThePreviousFile) {
  TempFolder folder;
  const std::string path = folder / "big.bmp";
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(200, 200, 3));
  // Each failure says why, as far as the system does.
  int error = -1;
  EXPECT_FALSE(
      SaveBmpFile((folder / "no/such/folder.bmp").c_str(), &bitmap, nullptr, 0, false, &error));
  EXPECT_EQ(error, ENOENT);
  // A folder stands where the picture should go, so the save cannot replace it.
  ASSERT_EQ(mkdir((folder / "a folder.bmp").c_str(), 0700), 0);
  EXPECT_FALSE(SaveBmpFile((folder / "a folder.bmp").c_str(), &bitmap, nullptr, 0, false, &error));
  EXPECT_EQ(error, EISDIR);
  std::filesystem::remove(folder / "a folder.bmp");
  Bitmap invalid;
  EXPECT_FALSE(SaveBmpFile(path.c_str(), &invalid, nullptr, 0, false, &error));
  // The picture itself was the cause, so there is no system error to hand over, and the value of
  // the previous failure must not remain.
  EXPECT_EQ(error, 0);
  // None of the failed saves may leave a temporary file behind.
  EXPECT_TRUE(FolderNames(folder.Path()).empty());

  Bitmap small;
  ASSERT_TRUE(small.Create(10, 10, 3));
  ASSERT_TRUE(SaveBmpFile(path.c_str(), &small, nullptr, 0, false));
  const Bytes previous = ReadFileBytes(path);
  Bitmap indexed;
  ASSERT_TRUE(indexed.Create(200, 200, 1));
  FillPicture(indexed);
  const struct {
    Bitmap* picture;
    bool compress;
  } cases[] = {{&bitmap, false}, {&indexed, true}};
  // Runs both ways of writing, plain and run-length coded, into the limit of 10000 bytes. The
  // plain picture alone needs 54 + 200 * 200 * 3 = 120054 bytes.
  for (const auto& c : cases) {
    EXPECT_TRUE(SaveFailsOnAFullDisk(
        [&] {
          int error = 0;
          // Counts as failed only when the cause came through.
          return SaveBmpFile(path.c_str(), c.picture, nullptr, 0, c.compress, &error) ||
                 error != EFBIG;
        },
        10000));
    // The child shares the folder with this process, so the old file is checked here after the
    // child has ended.
    EXPECT_EQ(ReadFileBytes(path), previous) << c.compress;
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"big.bmp"});
  }
  // The same save works without the limit, which shows that the failures above came from it.
  EXPECT_TRUE(SaveBmpFile(path.c_str(), &bitmap, nullptr, 0, false));
}

TEST(BmpFile, ASaveWhereWeMayNotWriteSaysSo) {
  const auto reachable = FolderOthersCanReach("theirs");
  if (!reachable) GTEST_SKIP() << "no folder the unprivileged user can reach";
  const TempFolder& folder = *reachable;
  // Others may enter and list the folder but not create files in it, so the save has to fail on
  // permissions.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  const std::string path = folder / "theirs.bmp";
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(3, 2, 3));
  const int error = RunWithoutPrivileges([&] {
    int cause = 0;
    // The cause becomes the result of the whole run, with 0 for a save that worked against
    // expectation, so the comparison with EACCES fails in that case.
    return SaveBmpFile(path.c_str(), &bitmap, nullptr, 0, false, &cause) ? 0 : cause;
  });
  // If the privileges cannot be dropped, the test proves nothing, since root may write in any
  // ordinary folder.
  if (error == kCannotDropRoot) GTEST_SKIP() << "root could not be given up";
  EXPECT_EQ(error, EACCES);
  EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

TEST(BmpFile, SavingThroughALinkReplacesItsTarget) {
  TempFolder folder;
  const std::string target = folder / "kept.bmp", link = folder / "link.bmp";
  WriteFileText(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  // The link names its target relative to its own folder, so a save that resolves it against the
  // working directory would miss the file.
  ASSERT_EQ(symlink("kept.bmp", link.c_str()), 0);
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(3, 2, 3));
  ASSERT_TRUE(SaveBmpFile(link.c_str(), &bitmap, nullptr, 0, false));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // Each of the two rows holds 9 bytes of pixels padded to 12.
  EXPECT_EQ(ReadFileBytes(target).size(), 54u + 2 * 12);
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);  // the file keeps its permissions
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"kept.bmp", "link.bmp"}));
}

// The temporary file beside the picture must fit the folder's name limit
// however long the picture's own (valid) name is.
TEST(BmpFile, SavesUnderTheLongestNameTheFolderAllows) {
  TempFolder folder;
  // The limit depends on the file system, so it is asked for instead of assumed. It can also come
  // back as -1, which the next check catches before 4 is taken off.
  const long nameMax = pathconf(folder.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 4);
  const std::string path = folder / (std::string(size_t(nameMax) - 4, 'n') + ".bmp");
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(3, 2, 3));
  for (int round = 0; round < 2; ++round) {  // new, then over the old one
    EXPECT_TRUE(SaveBmpFile(path.c_str(), &bitmap, nullptr, 0, false)) << round;
    EXPECT_EQ(ReadFileBytes(path).size(), 54u + 2 * 12);
    // A single name shows that the temporary file is gone after both rounds.
    EXPECT_EQ(FolderNames(folder.Path()).size(), 1u);
  }
}

// A picture of 2^30 black pixels in one row, its memory the kernel's shared
// zero page: coding it must not need a buffer the size of the row.
class HugeZeroRow : public AbstractBitmap {
 public:
  HugeZeroRow() {
    width = 1 << 30;
    height = 1;
    bytesPerPixel = 1;
    // Mapped for reading only and without reserving swap space, so a gigabyte of address space
    // costs hardly any memory. A write to the row would end the process, which is why the methods
    // that would change the picture do nothing.
    row_ =
        mmap(nullptr, size_t(width), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  // The mapping belongs to this object and is released here alone; Free and Release leave it in
  // place. A failed mapping has nothing to release.
  ~HugeZeroRow() override {
    if (row_ != MAP_FAILED) munmap(row_, size_t(width));
  }
  void Free() override {}
  void Release() override {}
  bool IsValid() const override { return row_ != MAP_FAILED; }
  bool Create(int, int, int) override { return false; }
  // There is one row, so the row number is ignored.
  uint8_t* GetRow(int) override { return static_cast<uint8_t*>(row_); }
  uint8_t* GetPixelAddress(int x, int) override { return GetRow(0) + x; }
  void SetColourTable(const ColourTableEntry*, int) override {}
  const ColourTableEntry* GetColourTable() override { return table_; }
  void Clear() override {}

 private:
  void* row_;
  ColourTableEntry table_[256] = {};
};

TEST(BmpFile, AVeryWideRowIsCodedWithoutARowSizedBuffer) {
  HugeZeroRow picture;
  ASSERT_TRUE(picture.IsValid());
  MemIOFile out;
  ASSERT_TRUE(WriteBmpStream(&out, &picture, nullptr, 0, kBmpRunLength));
  // Runs of at most 255 pixels: 4,210,752 full ones and one of 64, then the
  // end of line and the end of bitmap.
  constexpr uint64_t kRuns = (uint64_t(1) << 30) / 255 + 1;
  // Two bytes for each run and two for each of the closing marks, 8,421,510 bytes in all.
  const uint64_t imageSize = 2 * kRuns + 4;
  const Bytes head(out.GetBuffer(), out.GetBuffer() + 1078);
  EXPECT_EQ(Field32(head, 34), imageSize);
  EXPECT_EQ(uint64_t(out.GetSize()), 1078 + imageSize);
  const uint8_t* pixels = out.GetBuffer() + 1078;
  EXPECT_EQ(pixels[0], 255);
  // The count of the last run, which comes just before its colour byte. 4,210,752 runs of 255
  // cover 1,073,741,760 pixels and leave 64.
  EXPECT_EQ(pixels[2 * kRuns - 2], 64);
}

}  // namespace

}  // namespace framework

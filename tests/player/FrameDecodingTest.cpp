/*
 * Checks the in-memory bitmap, the palette rotation and the JPEG frame reader that hands pixels to
 * that bitmap. The JPEG input comes from records cut out of a fixture movie, or is compressed here
 * by the library, and some of it is then truncated to reach the refusals. It is fed to
 * ReadJpegFrame through streams, and the tests look at the bitmap, the position left in the
 * stream, the stream's error flag and the reported refusal. A stream is read on from where the
 * decoder leaves it, so a frame must consume exactly its own bytes.
 */
#include "player/FrameDecoding.h"

#include <gtest/gtest.h>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>

#include "MovieExpectation.h"
#include "TempFolder.h"
#include "framework/MemIOFile.h"
#include "framework/StreamIOFile.h"

namespace player {

namespace {

using Bytes = std::vector<uint8_t>;

TEST(NoGdiBitmap, CreateKeepsAnUnchangedBufferAndRefusesImpossibleSizes) {
  NoGdiBitmap bitmap;
  EXPECT_FALSE(bitmap.IsValid());
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(bitmap.GetColourTable()[i], framework::ColourTableEntry{});
  ASSERT_TRUE(bitmap.Create(5, 3, 3));
  // Rows are padded: 5 pixels of 3 bytes make 15 bytes, and the stride is 16.
  EXPECT_EQ(bitmap.stride, 16);
  // Byte 14 is the last pixel byte of the last row, just before the padding. Its value shows below
  // whether Create kept the buffer or cleared it.
  bitmap.GetRow(2)[14] = 77;
  const uint8_t* pixels = bitmap.GetRow(0);
  ASSERT_TRUE(bitmap.Create(5, 3, 3));
  EXPECT_EQ(bitmap.GetRow(0), pixels);
  EXPECT_EQ(bitmap.GetRow(2)[14], 77);
  ASSERT_TRUE(bitmap.Create(5, 3, 4));  // another depth: new black pixels
  EXPECT_EQ(bitmap.GetRow(2)[14], 0);

  // In order: no width, a negative height, an unsupported depth, a size of 65536 * 32768 = 2^31
  // bytes, which is one more than a signed 32-bit int holds, and a row whose byte count alone
  // overflows.
  const struct {
    int width, height, bytes;
  } refused[] = {{0, 3, 1}, {3, -1, 1}, {3, 3, 2}, {65536, 32768, 1}, {0x7fffffff, 1, 4}};
  for (const auto& r : refused) {
    EXPECT_FALSE(bitmap.Create(r.width, r.height, r.bytes)) << r.width << " x " << r.height;
    // The first refusal meets a bitmap that is still valid from the calls above, so a failed
    // Create must drop the old picture and not leave it in place.
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_EQ(bitmap.width, 0);
  }
}

TEST(NoGdiBitmap, SwapsRedAndBlueOfTrueColourPixelsOnly) {
  for (const int bytes : {1, 3, 4}) {
    NoGdiBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(3, 2, bytes));
    // Bytes count up from 1 across the row, so each position has its own value and a misplaced
    // swap shows.
    for (int i = 0; i < 3 * bytes; ++i) bitmap.GetRow(1)[i] = uint8_t(i + 1);
    bitmap.SwapRedBlue();
    const uint8_t* row = bitmap.GetRow(1);
    if (bytes == 1) {
      EXPECT_EQ(row[0], 1);
      EXPECT_EQ(row[2], 3);
    } else {
      EXPECT_EQ(row[0], 3);
      EXPECT_EQ(row[2], 1);
      // With 4 bytes a pixel the second pixel holds 5, 6, 7, 8 and must become 7, 6, 5, 8: its
      // first byte is 4 + 3 and its middle one stays 4 + 2. This fails if the swap steps by the
      // wrong pixel size.
      EXPECT_EQ(row[bytes], bytes + 3);  // the second pixel
      EXPECT_EQ(row[bytes + 1], bytes + 2);
    }
  }
}

TEST(ColourCycling, RotatesEntries10To237Only) {
  framework::ColourTableEntry table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i >> 1), uint8_t(255 - i), 0};
  NoGdiBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(1, 1, 1));
  bitmap.SetColourTable(table, 256);
  // A shift of -1 moves each entry in the range down one place, and the entry that falls off at 10
  // comes back at 237.
  RotatePalette(&bitmap, -1);
  const framework::ColourTableEntry* rotated = bitmap.GetColourTable();
  EXPECT_EQ(rotated[10], table[11]);
  EXPECT_EQ(rotated[237], table[10]);
  for (int i : {0, 9, 238, 255}) EXPECT_EQ(rotated[i], table[i]);

  // Shifts of any size rotate by their value modulo 228.
  for (const auto& [shift, same] : {std::pair{233, 5}, {-300, 156}, {228, 0}, {-456, 0}}) {
    // The range 10 to 237 has 228 entries, so 233 acts as 5, and -300 + 2 * 228 gives 156. A
    // positive shift moves entry 10 up to 10 + shift, which for 156 is still inside the range at
    // 166.
    framework::ColourTableEntry a[256], b[256];
    RotateColourTable(table, a, shift);
    RotateColourTable(table, b, same);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << shift;
    EXPECT_EQ(a[10 + same], table[10]) << shift;
  }
}

// The JPEG frames of the encoding-8 fixture: frame 0 alone, then frame 1
// with its trailer.
Bytes FixtureRecord(int index) {
  const MovieExpectation e = LoadExpectation(std::string(MOVIE_FIXTURES) + "/enc8-jpeg.expect");
  const Bytes movie = ReadWholeFile(std::string(MOVIE_FIXTURES) + "/enc8-jpeg.kvz");
  // The record ends where the next offset begins, so recordOffsets needs an entry at index + 1
  // even for the last record asked for.
  return Bytes(movie.begin() + long(e.recordOffsets[size_t(index)]),
               movie.begin() + long(e.recordOffsets[size_t(index) + 1]));
}

TEST(ReadJpegFrame, LeavesTheFileRightAfterTheImage) {
  Bytes bytes = FixtureRecord(0);
  const std::string sentinel = "SENTINEL";
  bytes.insert(bytes.end(), sentinel.begin(), sentinel.end());
  // The source reads 4096 bytes ahead; both streams must give back the rest.
  bytes.insert(bytes.end(), 5000, 'x');
  TempFolder folder;
  const std::string path = folder / "frame.jpg";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    // Closing flushes the buffered bytes, so the stream opened below on the same path sees the
    // whole file.
    std::fclose(f);
  }
  framework::MemIOFile memory(bytes.data(), bytes.size());
  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  for (framework::AbstractFile* stream : {static_cast<framework::AbstractFile*>(&memory),
                                          static_cast<framework::AbstractFile*>(&file)}) {
    NoGdiBitmap frame;
    ASSERT_TRUE(ReadJpegFrame(stream, &frame, nullptr));
    EXPECT_EQ(frame.width, 40);
    EXPECT_EQ(frame.height, 30);
    EXPECT_EQ(frame.bytesPerPixel, 3);
    char after[8];
    // This read succeeds with the right text only if the decoder returned its surplus and left the
    // stream on the first byte after the image.
    ASSERT_TRUE(stream->Read(after, 8));
    EXPECT_EQ(std::string(after, 8), sentinel);
  }
}

TEST(ReadJpegFrame, HandsOutTheTrailer) {
  const Bytes bytes = FixtureRecord(1);
  framework::MemIOFile in(bytes.data(), bytes.size());
  NoGdiBitmap frame;
  // The two old bytes must be gone afterwards: a size of 24 shows that the trailer replaces the
  // vector's content instead of being appended to it.
  Bytes trailer = {9, 9};
  ASSERT_TRUE(ReadJpegFrame(&in, &frame, &trailer));
  ASSERT_EQ(trailer.size(), 24u);
  EXPECT_EQ(std::string(trailer.begin(), trailer.begin() + 4), "PNTS");
  EXPECT_EQ(in.GetRemaining(), 0);
}

// A JPEG made here by the library's compressor: a pattern, or one flat
// colour (the best coded picture there is).
Bytes Compress(int width, int height, int components, J_COLOR_SPACE space, bool flat = false) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, the library allocates one and enlarges it as needed. The final address
  // and size are valid only after jpeg_finish_compress, and the caller must free the memory.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  // The defaults depend on the input colour space, so in_color_space has to be set before this
  // call.
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(size_t(width) * size_t(components));
  while (cinfo.next_scanline < cinfo.image_height) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = flat ? JSAMPLE(77) : JSAMPLE((i * 7 + cinfo.next_scanline) & 0xff);
    // Writing a row advances next_scanline, which both ends the loop and shifts the pattern by one
    // for the next row.
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes bytes(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return bytes;
}

// The bytes up to `extra` bytes into the scan's coded data.
Bytes CutInsideTheScan(const Bytes& jpeg, size_t extra) {
  for (size_t i = 0; i + 3 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      // FF DA starts the scan header, and the big-endian length after it counts its own two bytes
      // but not the marker. With a length of 00 0C the coded data begins at i + 2 + 12.
      const size_t data = i + 2 + size_t(jpeg[i + 2] << 8 | jpeg[i + 3]);
      return Bytes(jpeg.begin(), jpeg.begin() + long(std::min(data + extra, jpeg.size())));
    }
  }
  ADD_FAILURE() << "no scan";
  return {};
}

// The image's scan ended right after its header by an end-of-image marker,
// then other data: the library makes up every pixel.
Bytes WithoutScanData(const Bytes& jpeg) {
  Bytes bytes = CutInsideTheScan(jpeg, 0);
  for (const uint8_t b : {0xFF, 0xD9, 0, 0, 0, 0}) bytes.push_back(b);
  return bytes;
}

TEST(ReadJpegFrame, RefusesWhatItCannotDecodeWithoutEndingTheProcess) {
  const Bytes frame0 = FixtureRecord(0);
  // Shared by two cases: closed by an end marker it is refused for too little data, while cut at
  // the same place without one it is a short read.
  const Bytes large = Compress(16000, 400, 3, JCS_RGB);
  using enum FrameRefusal;
  // A false `decodes` can go with kNone, as for the wrong size, so the refusal alone does not tell
  // success. The 8192 by 4097 case keeps both sides under 16384 and fails on its pixel total, and
  // the byte limit 40 * 3 * 29 is one row short of the frame's 3600 bytes.
  const struct {
    const char* name;
    Bytes bytes;
    FrameLimits limits;
    bool decodes;
    bool shortRead;  // the error flag is set afterwards
    FrameRefusal refusal = kNone;
  } cases[] = {
      {"whole", frame0, {}, true, false},
      // Cut off inside the image: the library's warning, then the rest of
      // the image as it fills it.
      {"cut off", CutInsideTheScan(frame0, 20), {}, true, false},
      {"empty", {}, {}, false, true},
      {"cut inside the header", Bytes(frame0.begin(), frame0.begin() + 30), {}, false, true},
      {"not a JPEG", Bytes(100, 'k'), {}, false, false},
      {"grey", Compress(16, 8, 1, JCS_GRAYSCALE), {}, true, false},
      {"four components", Compress(16, 8, 4, JCS_CMYK), {}, false, false},
      {"wider than a view", Compress(16385, 1, 1, JCS_GRAYSCALE), {}, false, false, kTooLarge},
      {"as wide as a view", Compress(16384, 1, 1, JCS_GRAYSCALE), {}, true, false},
      {"more pixels than a view",
       Compress(8192, 4097, 1, JCS_GRAYSCALE, true),
       {},
       false,
       false,
       kTooLarge},
      {"flat grey, the best coded", Compress(16384, 64, 1, JCS_GRAYSCALE, true), {}, true, false},
      {"flat colour", Compress(4096, 256, 3, JCS_RGB, true), {}, true, false},
      {"large, without its scan data", WithoutScanData(large), {}, false, false, kTooLittleData},
      {"large, cut at the end of the data", CutInsideTheScan(large, 0), {}, false, true},
      {"of another size", frame0, {.width = 41, .height = 30}, false, false},
      {"of the size wanted", frame0, {.width = 40, .height = 30}, true, false},
      {"over the pixel limit", frame0, {.maxPixelBytes = 40 * 3 * 29}, false, false, kOverBudget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    framework::MemIOFile in(c.bytes.data(), c.bytes.size());
    NoGdiBitmap frame;
    // Starts at a value that most cases do not expect, so the kNone cases prove that ReadJpegFrame
    // writes the refusal on success too.
    FrameRefusal refusal = kTooLarge;
    EXPECT_EQ(ReadJpegFrame(&in, &frame, nullptr, c.limits, &refusal), c.decodes);
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(frame.IsValid(), c.decodes);
    EXPECT_EQ(in.error, c.shortRead);
    if (c.decodes) {
      EXPECT_EQ(frame.bytesPerPixel, 3);
    }
  }
}

TEST(ReadJpegFrame, GreyImagesComeOutAsEqualChannels) {
  const Bytes bytes = Compress(16, 8, 1, JCS_GRAYSCALE);
  framework::MemIOFile in(bytes.data(), bytes.size());
  NoGdiBitmap frame;
  ASSERT_TRUE(ReadJpegFrame(&in, &frame, nullptr));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      // One grey sample is spread over three bytes, so later code can treat the frame as true
      // colour.
      const uint8_t* p = frame.GetPixelAddress(x, y);
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
    }
  }
}

}  // namespace

}  // namespace player

#include "framework/BitmapSaver.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "BitmapTestSupport.h"
#include "TempFolder.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "framework/MemIOFile.h"

namespace framework {

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Field32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// A stream whose writes fail once it holds limit bytes.
class FullStream : public MemIOFile {
 public:
  explicit FullStream(int64_t limit) : limit_(limit) {}
  bool Write(const void* data, uint64_t length) override {
    if (Tell() + int64_t(length) > limit_) error = true;
    return !error && MemIOFile::Write(data, length);
  }

 private:
  int64_t limit_;
};

// Sends the bitmap's pixels to the saver, rows bottom-up, stopping at the
// first false; true when every call returned true.
bool SendPixels(AbstractBitmap& bitmap, BitmapSaver& saver) {
  for (int y = bitmap.height - 1; y >= 0; --y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const uint8_t* pixel = bitmap.GetPixelAddress(x, y);
      const bool ok = bitmap.bytesPerPixel == 1 ? saver.PutIndex(pixel[0])
                                                : saver.PutRGB(pixel[0], pixel[1], pixel[2]);
      if (!ok) return false;
    }
  }
  return true;
}

Bytes Contents(MemIOFile& stream) {
  return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

TEST(BMPSaver, WritesWhatWriteBmpStreamWrites) {
  const struct {
    int bytesPerPixel;
    bool compress;
  } cases[] = {{1, true}, {1, false}, {3, false}, {3, true}};
  for (const auto& c : cases) {
    for (const int width : {1, 2, 3, 7, 40, 333}) {
      Bitmap bitmap;
      ASSERT_TRUE(bitmap.Create(width, 5, c.bytesPerPixel));
      FillPicture(bitmap);
      const Bytes block = {1, 2, 3, 4, 5};
      MemIOFile expected;
      ASSERT_TRUE(WriteBmpStream(&expected, &bitmap, block.data(), block.size(),
                                 c.compress ? kBmpRunLength : kBmpUncompressed));

      BMPSaver saver;
      ASSERT_TRUE(saver.SetSize(width, 5, c.bytesPerPixel));
      saver.SetColourTable(bitmap.GetColourTable(), 256);
      MemIOFile out;
      ASSERT_TRUE(saver.Begin(&out, block.data(), block.size(), c.compress));
      ASSERT_TRUE(SendPixels(bitmap, saver));
      Bytes file = Contents(out), reference = Contents(expected);
      const uint32_t pixelOffset = Field32(file, 10);
      EXPECT_EQ(Field32(file, 2), file.size());  // filled in at completion
      // The image size counts the pixel bytes; WriteBmpStream leaves it 0
      // for rows that are not coded.
      EXPECT_EQ(Field32(file, 34), c.bytesPerPixel == 3 ? 0u : uint32_t(file.size() - pixelOffset));
      std::memset(&file[34], 0, 4);
      std::memset(&reference[34], 0, 4);
      EXPECT_EQ(file, reference) << c.bytesPerPixel << " " << c.compress << " " << width;
    }
  }
}

TEST(BMPSaver, CodesTheExampleRows) {
  const struct {
    Bytes row;
    Bytes pixels;  // what follows the headers, table and block
  } cases[] = {
      {Bytes(10, 6), {10, 6, 0, 0, 0, 1}},
      {{1, 2, 3, 4, 5}, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    BMPSaver saver;
    saver.SetSize(int(c.row.size()), 1, 1);
    MemIOFile out;
    ASSERT_TRUE(saver.Begin(&out, nullptr, 0, true));
    for (const uint8_t index : c.row) ASSERT_TRUE(saver.PutIndex(index));
    const Bytes file = Contents(out);
    ASSERT_EQ(file.size(), 54 + 1024 + c.pixels.size());
    EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), c.pixels);
    EXPECT_EQ(Field32(file, 30), 1u);
    EXPECT_EQ(Field32(file, 34), c.pixels.size());
    EXPECT_FALSE(saver.PutIndex(0));  // one pixel too many
  }
}

TEST(BMPSaver, TrueColourRowsArePadded) {
  BMPSaver saver;
  saver.SetSize(5, 2, 3);
  MemIOFile out;
  ASSERT_TRUE(saver.Begin(&out, "ab", 2, true));  // compression applies to 8-bit only
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(saver.PutRGB(uint8_t(i), 0x11, 0x22));
  const Bytes file = Contents(out);
  EXPECT_EQ(Field32(file, 10), 56u);
  EXPECT_EQ(Field32(file, 30), 0u);
  ASSERT_EQ(file.size(), 56u + 2 * 16);
  EXPECT_EQ(Bytes(file.begin() + 56 + 15, file.begin() + 56 + 17), (Bytes{0, 5}));
  EXPECT_FALSE(saver.PutIndex(1));  // not an 8-bit image
}

TEST(BMPSaver, StopsAtTheFirstFailedWrite) {
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(50, 50, 1));
  FillPicture(bitmap);
  BMPSaver saver;
  saver.SetSize(50, 50, 1);
  FullStream full(1078 + 500);
  ASSERT_TRUE(saver.Begin(&full, nullptr, 0, false));
  EXPECT_FALSE(SendPixels(bitmap, saver));
  EXPECT_LT(saver.rows, 50);

  FullStream tiny(20);
  EXPECT_FALSE(saver.Begin(&tiny, nullptr, 0, false));
  BMPSaver wrongSize;
  wrongSize.SetSize(4, 4, 4);
  MemIOFile out;
  EXPECT_FALSE(wrongSize.Begin(&out, nullptr, 0, false));
}

TEST(BMPSaver, OpenOwnsTheFileAndFewerPixelsLeaveItIncomplete) {
  TempFolder folder;
  const std::string path = folder / "poster.bmp";
  Bitmap bitmap;
  ASSERT_TRUE(bitmap.Create(30, 20, 1));
  FillPicture(bitmap);
  {
    BMPSaver saver;
    saver.SetSize(30, 20, 1);
    saver.SetColourTable(bitmap.GetColourTable(), 256);
    ASSERT_TRUE(saver.Open(path.c_str(), "doc", 3, true));
    EXPECT_TRUE(saver.ownsStream);
    ASSERT_TRUE(SendPixels(bitmap, saver));
  }
  Bitmap back;
  std::vector<uint8_t> block;
  ASSERT_TRUE(LoadBmpFile(path.c_str(), &back, &block));
  EXPECT_EQ(block, (Bytes{'d', 'o', 'c'}));
  for (int y = 0; y < 20; ++y) ASSERT_EQ(std::memcmp(back.GetRow(y), bitmap.GetRow(y), 30), 0);
  EXPECT_EQ(Field32(ReadFileBytes(path), 2), ReadFileBytes(path).size());

  {
    BMPSaver saver;
    saver.SetSize(30, 20, 1);
    ASSERT_TRUE(saver.Open(path.c_str(), nullptr, 0, false));
    for (int i = 0; i < 30 * 19; ++i) ASSERT_TRUE(saver.PutIndex(1));
  }  // stopped a row early: the sizes stay 0
  const Bytes stopped = ReadFileBytes(path);
  EXPECT_EQ(Field32(stopped, 2), 0u);
  EXPECT_FALSE(LoadBmpFile(path.c_str(), &back, nullptr));

  BMPSaver saver;
  saver.SetSize(3, 3, 1);
  EXPECT_FALSE(saver.Open((folder / "no/such/poster.bmp").c_str(), nullptr, 0, false));
  EXPECT_EQ(saver.stream, nullptr);
}

TEST(BMPSaver, AFailedWriteKeepsThePreviousFile) {
  TempFolder folder;
  const std::string path = folder / "poster.bmp";
  WriteFileText(path, "previous poster");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As on a full disk: the file may not grow past 5000 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{5000, 5000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int code = [&] {
      BMPSaver saver;  // gone before the child exits, as in the program
      saver.SetSize(100, 100, 3);
      if (!saver.Open(path.c_str(), nullptr, 0, false)) return 2;
      for (int i = 0; i < 100 * 100; ++i) {
        if (!saver.PutRGB(1, 2, 3)) return 0;  // the caller stops at the first failure
      }
      return 1;
    }();
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFileText(path), "previous poster");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(BMPSaver, BeginLeavesTheStreamToTheCaller) {
  // A saver that opened a file before and is then begun on a stream of the
  // caller's must not delete that stream when it goes.
  TempFolder folder;
  MemIOFile out;
  {
    BMPSaver saver;
    saver.SetSize(2, 1, 1);
    ASSERT_TRUE(saver.Open((folder / "first.bmp").c_str(), nullptr, 0, false));
    ASSERT_TRUE(saver.Begin(&out, nullptr, 0, false));
    EXPECT_FALSE(saver.ownsStream);
    EXPECT_TRUE(saver.PutIndex(1));
    EXPECT_TRUE(saver.PutIndex(2));
  }
  const Bytes file = Contents(out);
  ASSERT_EQ(file.size(), 1078u + 4);
  EXPECT_EQ(Field32(file, 2), file.size());
}

TEST(BMPSaver, PixelsNeedABeginForTheCurrentSize) {
  // The row buffer and padding belong to the size the headers were written
  // for; a new size without a new Begin must not write through them.
  BMPSaver saver;
  saver.SetSize(2, 1, 1);
  EXPECT_FALSE(saver.PutIndex(1));  // nothing begun yet
  MemIOFile out;
  ASSERT_TRUE(saver.Begin(&out, nullptr, 0, false));
  ASSERT_TRUE(saver.PutIndex(1));
  ASSERT_TRUE(saver.PutIndex(2));
  saver.SetSize(500, 2, 1);
  EXPECT_FALSE(saver.PutIndex(3));
  saver.SetSize(500, 2, 3);
  EXPECT_FALSE(saver.PutRGB(1, 2, 3));
  EXPECT_EQ(Contents(out).size(), 1078u + 4);
}

}  // namespace

}  // namespace framework

/*
 * Drives a memory stream and a file stream through the same operations and checks that a caller
 * cannot tell them apart. RunScript is the core: it plays a list of steps on either stream through
 * their common base and records results, positions, sizes, read bytes and the final error flag as
 * one comparable value. The remaining tests pin down what scripts cannot express, such as refused
 * seeks, growth, borrowed memory, the sticky error flag, large offsets and a failure that appears
 * only at close. File tests make their own temporary file and unlink it at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "framework/MemIOFile.h"
#include "framework/StreamIOFile.h"

namespace framework {

namespace {

using Bytes = std::vector<uint8_t>;

// The process id keeps test processes running at the same time apart. Within one process the name
// alone must differ, so each test passes its own. An unset or empty TMPDIR falls back to /tmp.
std::string TempPath(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid());
}

// A file that cannot be opened gives an empty result, so callers compare sizes before they compare
// contents.
Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Values wrap at 256: seed 1 gives 1, 8, 15 and so on. Because 7 is odd, a run repeats only after
// 256 bytes, so shifted or swapped data shows up.
Bytes Pattern(size_t n, uint8_t seed = 1) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(seed + i * 7);
  return bytes;
}

// One step of a stream script and what it returned.
struct Step {
  // Only kSeek may carry a negative amount or use the origin; for the other kinds the amount
  // becomes a buffer size.
  enum Kind { kWrite, kRead, kReadSome, kSeek } kind;
  int64_t amount;  // bytes, or the seek offset
  int origin = AbstractFile::kFromStart;
};

// The defaulted comparison covers all three fields, so a single EXPECT_EQ compares two whole runs.
struct Outcome {
  std::vector<int64_t> results;  // per step: result, then Tell and GetSize
  Bytes read;
  bool error;
  bool operator==(const Outcome&) const = default;
};

Outcome RunScript(AbstractFile& stream, const std::vector<Step>& script) {
  Outcome outcome;
  for (const Step& step : script) {
    int64_t result = 0;
    Bytes buffer(size_t(step.kind == Step::kSeek ? 0 : step.amount));
    switch (step.kind) {
      case Step::kWrite:
        // The seed is the number of results so far, three per finished step. The first step is
        // seeded with 0 and the fourth with 9, so data from different writes can be told apart
        // while both streams get identical bytes.
        buffer = Pattern(buffer.size(), uint8_t(outcome.results.size()));
        result = stream.Write(buffer.data(), buffer.size());
        break;
      case Step::kRead:
        result = stream.Read(buffer.data(), buffer.size());
        // A failed exact read contributes only its result, since the buffer then holds nothing the
        // two streams need agree on.
        if (result) outcome.read.insert(outcome.read.end(), buffer.begin(), buffer.end());
        break;
      case Step::kReadSome:
        result = int64_t(stream.ReadSome(buffer.data(), buffer.size()));
        // A short read is normal here, so only the bytes reported as delivered are kept.
        outcome.read.insert(outcome.read.end(), buffer.begin(), buffer.begin() + result);
        break;
      case Step::kSeek:
        result = stream.Seek(step.amount, step.origin);
        break;
    }
    // A braced list is evaluated left to right, so Tell is taken before GetSize. If asking for the
    // size disturbed the position, the next step would expose it.
    outcome.results.insert(outcome.results.end(), {result, stream.Tell(), stream.GetSize()});
  }
  outcome.error = stream.error;
  return outcome;
}

// The position runs 10, 10, 4, 7, 10, 6010, 5910 and 6110. The last write replaces 100 bytes and
// adds 100, so both streams must end with 6110 bytes.
TEST(Streams, MemoryAndFileStreamsWriteAlike) {
  const std::vector<Step> script = {
      {Step::kWrite, 10},
      {Step::kWrite, 0},
      {Step::kSeek, 4, AbstractFile::kFromStart},
      {Step::kWrite, 3},  // overwrites in place
      {Step::kSeek, 0, AbstractFile::kFromEnd},
      {Step::kWrite, 6000},  // past the memory stream's first block
      {Step::kSeek, -100, AbstractFile::kFromCurrent},
      {Step::kWrite, 200},  // overlaps the end
  };
  const std::string path = TempPath("stream-write");
  MemIOFile memory;
  Outcome fromMemory = RunScript(memory, script);
  Outcome fromFile;
  {
    StreamIOFile file(path.c_str(), AbstractFile::kModeWrite);
    ASSERT_FALSE(file.error);
    fromFile = RunScript(file, script);
    // Closing comes before the file is read back, because written bytes may still sit in the
    // stream's buffer until then.
    EXPECT_TRUE(file.Close());
  }
  EXPECT_EQ(fromMemory, fromFile);
  const Bytes written = FileBytes(path);
  // The sizes must match before memcmp runs, or it could read beyond the shorter of the two.
  ASSERT_EQ(int64_t(written.size()), memory.GetSize());
  EXPECT_EQ(0, std::memcmp(written.data(), memory.GetBuffer(), written.size()));
  unlink(path.c_str());
}

TEST(Streams, MemoryAndFileStreamsReadAlike) {
  const Bytes content = Pattern(100);
  const std::string path = TempPath("stream-read");
  // The temporary ofstream is destroyed at the end of this statement, which flushes the content
  // before the streams below open the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), 100);
  const std::vector<std::vector<Step>> scripts = {
      {{Step::kRead, 0},
       {Step::kRead, 40},
       {Step::kReadSome, 50},
       {Step::kReadSome, 50},
       {Step::kReadSome, 5}},
      {{Step::kSeek, 90, AbstractFile::kFromStart},
       {Step::kRead, 10},
       {Step::kRead, 0},
       {Step::kSeek, -30, AbstractFile::kFromEnd},
       {Step::kRead, 30}},
      // At the end: a partial read gives 0, an exact one sets the sticky flag.
      {{Step::kSeek, 100, AbstractFile::kFromStart},
       {Step::kReadSome, 1},
       {Step::kRead, 1},
       {Step::kReadSome, 1}},
  };
  // Every script gets fresh streams, since an error flag set by one script would otherwise carry
  // over into the next.
  for (size_t i = 0; i < scripts.size(); ++i) {
    MemIOFile memory(content.data(), content.size());
    StreamIOFile file(path.c_str(), AbstractFile::kModeRead);
    ASSERT_FALSE(file.error);
    EXPECT_EQ(RunScript(memory, scripts[i]), RunScript(file, scripts[i])) << "script " << i;
  }
  unlink(path.c_str());
}

TEST(Streams, MemoryStreamEdgeCases) {
  const Bytes ten = Pattern(10);
  uint8_t buffer[8];
  {
    MemIOFile stream(ten.data(), 10);
    ASSERT_TRUE(stream.Seek(8, AbstractFile::kFromStart));
    // Two bytes are left and three are asked for: an exact read is all or nothing, while ReadSome
    // below hands over the two.
    EXPECT_FALSE(stream.Read(buffer, 3));
    EXPECT_TRUE(stream.error);
    EXPECT_EQ(stream.Tell(), 8);  // nothing consumed
    // The flag does not stop a seek on a memory stream, and does not clear.
    EXPECT_TRUE(stream.Seek(0, AbstractFile::kFromStart));
    EXPECT_TRUE(stream.error);
    EXPECT_FALSE(stream.Read(buffer, 1));
  }
  {
    MemIOFile stream(ten.data(), 10);
    ASSERT_TRUE(stream.Seek(8, AbstractFile::kFromStart));
    EXPECT_EQ(stream.ReadSome(buffer, 3), 2u);
    EXPECT_FALSE(stream.error);
  }
  {
    MemIOFile stream(ten.data(), 10);
    EXPECT_TRUE(stream.Seek(10, AbstractFile::kFromStart));
    EXPECT_FALSE(stream.Seek(1, AbstractFile::kFromCurrent));
    EXPECT_TRUE(stream.error);
    EXPECT_EQ(stream.Tell(), 10);
  }
  {
    MemIOFile stream(ten.data(), 10);
    EXPECT_FALSE(stream.Seek(-1, AbstractFile::kFromStart));
    EXPECT_EQ(stream.Tell(), 0);
  }
  {
    MemIOFile stream(ten.data(), 10);
    // The extremes of the offset type must be refused like any other target outside 0 to 10.
    EXPECT_FALSE(stream.Seek(INT64_MIN, AbstractFile::kFromEnd));
    EXPECT_FALSE(stream.Seek(INT64_MAX, AbstractFile::kFromCurrent));
  }
}

// The parts grow from 97 to 604 bytes and total 14020, so growth has to happen in the middle of
// the sequence, with earlier data to carry over.
TEST(Streams, MemoryStreamGrowthKeepsEveryByte) {
  MemIOFile stream;
  Bytes expected;
  for (int i = 0; i < 40; ++i) {
    const Bytes part = Pattern(size_t(97 + i * 13), uint8_t(i));
    ASSERT_TRUE(stream.Write(part.data(), part.size()));
    expected.insert(expected.end(), part.begin(), part.end());
  }
  // Without this check the test could pass without the buffer ever having grown.
  ASSERT_GT(expected.size(), MemIOFile::kInitialCapacity);
  ASSERT_EQ(stream.GetSize(), int64_t(expected.size()));
  EXPECT_EQ(0, std::memcmp(stream.GetBuffer(), expected.data(), expected.size()));
}

// A stream over the caller's memory switches to a buffer of its own at the first write, and the
// bytes not written must come along.
TEST(Streams, WritingBorrowedMemoryCopiesIt) {
  uint8_t borrowed[4] = {1, 2, 3, 4};
  MemIOFile stream(borrowed, 4);
  ASSERT_TRUE(stream.Seek(1, AbstractFile::kFromStart));
  const uint8_t nine = 9;
  ASSERT_TRUE(stream.Write(&nine, 1));
  EXPECT_EQ(borrowed[1], 2);  // the caller's memory is untouched
  EXPECT_NE(stream.GetBuffer(), borrowed);
  EXPECT_EQ(Bytes(stream.GetBuffer(), stream.GetBuffer() + 4), (Bytes{1, 9, 3, 4}));
}  // and never freed: the sanitizer build would catch that

TEST(Streams, FileStreamErrorIsSticky) {
  const std::string path = TempPath("stream-sticky");
  {
    StreamIOFile file(path.c_str(), AbstractFile::kModeWrite);
    uint8_t buffer[4] = {1, 2, 3, 4};
    ASSERT_TRUE(file.Write(buffer, 4));
    EXPECT_FALSE(file.Read(buffer, 1));  // a written file cannot be read
    EXPECT_TRUE(file.error);
    EXPECT_FALSE(file.Write(buffer, 4));
    const int64_t position = file.Tell();
    EXPECT_FALSE(file.Seek(0, AbstractFile::kFromStart));
    EXPECT_EQ(file.Tell(), position);
    // The four bytes do reach the file, as the size check below shows, but Close still reports the
    // earlier failed read.
    EXPECT_FALSE(file.Close());  // the error stays the stream's result
  }
  EXPECT_EQ(FileBytes(path).size(), 4u);
  unlink(path.c_str());

  StreamIOFile missing("/nonexistent/folder/file", AbstractFile::kModeRead);
  EXPECT_TRUE(missing.error);
  uint8_t byte;
  EXPECT_EQ(missing.ReadSome(&byte, 1), 0u);
}

// A size query that went to the end and stayed there would make Tell give 50 and the remainder 0.
TEST(Streams, FileStreamSizeLeavesThePosition) {
  const std::string path = TempPath("stream-size");
  std::ofstream(path, std::ios::binary) << std::string(50, 'x');
  StreamIOFile file(path.c_str(), AbstractFile::kModeRead);
  ASSERT_TRUE(file.Seek(20, AbstractFile::kFromStart));
  EXPECT_EQ(file.GetSize(), 50);
  EXPECT_EQ(file.Tell(), 20);
  EXPECT_EQ(file.GetRemaining(), 30);
  unlink(path.c_str());
}

TEST(Streams, FileStreamOffsetsPassTwoGigabytes) {
  const std::string path = TempPath("stream-large");
  // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. The result,
  // 3221225477, is also beyond a signed 32-bit offset.
  const int64_t far = (int64_t(3) << 30) + 5;  // a sparse file
  {
    StreamIOFile file(path.c_str(), AbstractFile::kModeWrite);
    // A file stream may seek past its end, which the memory stream refuses.
    ASSERT_TRUE(file.Seek(far, AbstractFile::kFromStart));
    ASSERT_TRUE(file.Write("end", 3));
    EXPECT_EQ(file.Tell(), far + 3);
    ASSERT_TRUE(file.Close());
  }
  StreamIOFile file(path.c_str(), AbstractFile::kModeRead);
  EXPECT_EQ(file.GetSize(), far + 3);
  ASSERT_TRUE(file.Seek(-3, AbstractFile::kFromEnd));
  EXPECT_EQ(file.Tell(), far);
  char text[3];
  ASSERT_TRUE(file.Read(text, 3));
  EXPECT_EQ(std::string(text, 3), "end");
  unlink(path.c_str());
}

// On Linux every write to /dev/full fails for lack of space. Four bytes fit in the buffer, so
// Write succeeds and the loss can only surface when Close flushes.
TEST(Streams, FileStreamCloseReportsALostFlush) {
  StreamIOFile full("/dev/full", AbstractFile::kModeWrite);
  ASSERT_FALSE(full.error);
  ASSERT_TRUE(full.Write("data", 4));  // still in the stream's buffer
  EXPECT_FALSE(full.Close());
  EXPECT_TRUE(full.error);
}

}  // namespace

}  // namespace framework

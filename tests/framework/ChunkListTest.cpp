/*
 * Checks reading and writing of chunk lists against byte strings built by hand: a root tag and a
 * zero word, then chunks made of tag, size and data. A list built with true as its third argument
 * is parsed from the stream by the constructor, and the tests then look at its tags and at where
 * the stream stands. One built with false is filled through AddChunk and the chunk's Write, and
 * goes to the stream when the list's own Write is called. The tests of a lone chunk write into it
 * first, then set size and rewind position so that the same bytes can be read.
 */
#include "framework/ChunkList.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "framework/MemIOFile.h"
#include "framework/StreamIOFile.h"

namespace framework {

namespace {

constexpr uint32_t kMand = MakeTag("MAND");

// Little-endian 32-bit word as 4 bytes of a fixture.
std::string W(uint32_t word) {
  return std::string{char(word), char(word >> 8), char(word >> 16), char(word >> 24)};
}

// The size word counts the data alone: "abc" gives size 3 and 11 bytes in all. Four bytes are
// copied from tag without looking for a terminator, so it must have at least four.
std::string Chunked(const char* tag, const std::string& data) {
  return std::string(tag, 4) + W(uint32_t(data.size())) + data;
}

const std::string kHead = "MAND" + W(0);

// Unpacks each tag lowest byte first, undoing MakeTag, so that a failed comparison prints letters.
// The cast holds because these lists contain only Chunk nodes.
std::vector<std::string> Tags(const ChunkList& list) {
  std::vector<std::string> tags;
  for (VarlowNode* node = list.First(); node; node = node->Next()) {
    const uint32_t tag = static_cast<Chunk*>(node)->tag;
    tags.push_back(std::string{char(tag), char(tag >> 8), char(tag >> 16), char(tag >> 24)});
  }
  return tags;
}

// A memory stream that remembers the longest exact read asked of it: a chunk
// size read from the stream must be refused before its data is allocated and
// read, so no read may ask for more than the stream holds.
class ReadSpy : public MemIOFile {
 public:
  using MemIOFile::MemIOFile;
  bool Read(void* buffer, uint64_t length) override {
    // Noted before the read is tried, so a read that fails counts too.
    longest = std::max(longest, length);
    return MemIOFile::Read(buffer, length);
  }
  uint64_t longest = 0;
};

std::string Data(const Chunk* chunk) {
  return std::string(reinterpret_cast<const char*>(chunk->buffer), chunk->size);
}

TEST(ChunkList, TagIsTheFirstByteFirst) {
  // 'M' (0x4d) lands in the lowest byte and 'D' (0x44) in the highest, so writing the word in
  // little-endian order spells the tag.
  EXPECT_EQ(MakeTag("MAND"), 0x444e414du);
  EXPECT_EQ(W(MakeTag("PROJ")), "PROJ");
}

TEST(ChunkList, ReadsEveryChunkInOrder) {
  const std::string bytes = kHead + Chunked("PROJ", "abc") + Chunked("Comm", "") +
                            Chunked("proj", "x") + Chunked("PROJ", "second");
  MemIOFile stream(bytes.data(), bytes.size());
  ChunkList list(&stream, kMand, true);
  EXPECT_TRUE(list.valid);
  // Repeated tags, and tags that differ only in case, stay separate entries.
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"PROJ", "Comm", "proj", "PROJ"}));
  Chunk* proj = list.FindChunk(MakeTag("PROJ"));
  ASSERT_NE(proj, nullptr);
  EXPECT_EQ(Data(proj), "abc");  // the first of two, matched case and all
  proj->position = 2;
  EXPECT_EQ(list.FindChunk(MakeTag("PROJ"))->position, 0u);  // finding rewinds it
  EXPECT_EQ(Data(list.FindChunk(MakeTag("proj"))), "x");
  EXPECT_EQ(list.FindChunk(MakeTag("Comm"))->size, 0u);
  EXPECT_EQ(list.FindChunk(MakeTag("ITRS")), nullptr);
  EXPECT_EQ(stream.GetRemaining(), 0);
}

TEST(ChunkList, WrongHeadGivesAnEmptyInvalidListAtOffsetZero) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"other root", "PALT" + W(0) + Chunked("PLTT", "p")},
      {"non-zero word", "MAND" + W(1) + Chunked("PROJ", "p")},
      {"root differs in case", "mand" + W(0)},
  };
  for (const auto& c : cases) {
    MemIOFile stream(c.bytes.data(), c.bytes.size());
    ChunkList list(&stream, kMand, true);
    EXPECT_FALSE(list.valid) << c.what;
    EXPECT_EQ(list.Count(), 0) << c.what;
    // The head's bytes are given back and no error is left behind, so the caller can still read
    // the same stream as something else.
    EXPECT_EQ(stream.Tell(), 0) << c.what;
    EXPECT_FALSE(stream.error) << c.what;
  }
  // Four of the head's eight bytes: the list is refused as well, but the stream's position is not
  // checked here.
  const std::string shortHead = "MAND";
  MemIOFile stream(shortHead.data(), shortHead.size());
  ChunkList list(&stream, kMand, true);
  EXPECT_FALSE(list.valid);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ChunkList, DamagedOrHostileChunkEndsTheListKeepingEarlierOnes) {
  const std::string good = kHead + Chunked("PROJ", "abc") + Chunked("Comm", "hi");
  const struct {
    const char* what;
    std::string tail;
  } cases[] = {
      {"nothing more", ""},
      {"half a tag", "CA"},
      {"tag without size", "CALC"},
      {"half a size", "CALC" + W(4).substr(0, 2)},
      {"data cut short", "CALC" + W(10) + "12345"},
      {"one byte beyond", "CALC" + W(6) + "12345"},
      {"negative size", "CALC" + W(0xffffffff) + "12345"},
      {"most negative size", "CALC" + W(0x80000000) + "12345"},
      {"largest size", "CALC" + W(0x7fffffff) + "12345"},
  };
  for (const auto& c : cases) {
    const std::string bytes = good + c.tail;
    ReadSpy stream(bytes.data(), bytes.size());
    ChunkList list(&stream, kMand, true);
    // The flag speaks for the head only, so a chunk dropped later does not clear it.
    EXPECT_TRUE(list.valid) << c.what;
    EXPECT_EQ(Tags(list), (std::vector<std::string>{"PROJ", "Comm"})) << c.what;
    // The largest-size case has 42 bytes in all, so passing its 0x7fffffff on to the stream would
    // show up here.
    EXPECT_LE(stream.longest, bytes.size()) << c.what;
  }
}

TEST(ChunkList, StopsBeforeABitmapHavingReadEightOfItsBytes) {
  const std::string list = kHead + Chunked("PROJ", "abc");
  const std::string bitmap = "BM" + W(0x12345678) + W(0) + "pixels";
  const std::string bytes = list + bitmap;
  MemIOFile stream(bytes.data(), bytes.size());
  ChunkList chunks(&stream, kMand, true);
  EXPECT_TRUE(chunks.valid);
  EXPECT_EQ(Tags(chunks), (std::vector<std::string>{"PROJ"}));
  // The list takes 8 + 11 = 19 bytes and the stream ends up at 27: eight bytes of the bitmap were
  // consumed as a tag and a size. Whoever reads the bitmap next must allow for them.
  EXPECT_EQ(stream.Tell(), int64_t(list.size() + 8));
}

TEST(ChunkList, NothingIsReadAfterTheIterationChunk) {
  const std::string bytes =
      kHead + Chunked("PROJ", "a") + Chunked("ITRS", "cells") + Chunked("Comm", "late");
  MemIOFile stream(bytes.data(), bytes.size());
  ChunkList list(&stream, kMand, true);
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"PROJ", "ITRS"}));
  // The 12 bytes of the Comm chunk are untouched, so the stream stands exactly at the end of the
  // ITRS data.
  EXPECT_EQ(stream.GetRemaining(), int64_t(Chunked("Comm", "late").size()));
}

TEST(ChunkList, ReadsFromAFileStream) {
  const char* tmp = std::getenv("TMPDIR");
  // The process id keeps test processes running side by side from sharing a file.
  const std::string path =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/chunks-" + std::to_string(getpid());
  // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading.
  std::ofstream(path, std::ios::binary)
      << kHead + Chunked("PLTT", std::string(300, 'p')) + "KVPL" + W(1000) + "short";
  StreamIOFile stream(path.c_str(), AbstractFile::kModeRead);
  ChunkList list(&stream, kMand, true);
  EXPECT_TRUE(list.valid);
  // KVPL claims 1000 bytes but has 5, so it is dropped here just as from a memory stream.
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"PLTT"}));
  unlink(path.c_str());
}

TEST(ChunkList, TypedReadsSubstituteAndKeepTheFirstError) {
  // Ten bytes: two integers, then one byte for each of the two ReadBool calls. The later ReadInt
  // calls find nothing left.
  const std::string data = W(3) + W(7) + "\x01\x02";
  Chunk chunk(MakeTag("TEST"));
  ASSERT_TRUE(chunk.Write(data.data(), data.size()));
  chunk.size = chunk.position;  // now read it as a chunk from a file
  chunk.position = 0;

  int value = 99;
  // The stored 3 lies above the upper bound 2, so the lower bound 1 is delivered instead.
  chunk.ReadInt(&value, 1, 2);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(chunk.chunkError, Chunk::kBadValue);
  chunk.ReadInt(&value, 1, 5);
  EXPECT_EQ(value, 1);  // 7 is out of range too
  EXPECT_EQ(chunk.chunkError, Chunk::kBadValue);
  bool flag = false;
  chunk.ReadBool(&flag);
  EXPECT_TRUE(flag);
  chunk.ReadBool(&flag);  // 2 is no truth value
  EXPECT_FALSE(flag);
  value = 4;
  chunk.ReadInt(&value, 1, 5);  // short: keeps the caller's value
  EXPECT_EQ(value, 4);
  value = 9;
  chunk.ReadInt(&value, 1, 5);  // short, and the kept value is out of range
  EXPECT_EQ(value, 1);
  EXPECT_EQ(chunk.chunkError, Chunk::kBadValue);  // never turned into kShortRead
}

TEST(ChunkList, ShortReadSetsItsOwnErrorAndReadingGoesOn) {
  Chunk chunk(MakeTag("TEST"));
  const std::string data = "ab";
  ASSERT_TRUE(chunk.Write(data.data(), 2));
  chunk.size = 2;
  chunk.position = 0;
  bool flag = true;
  char bytes[3];
  // A read is all or nothing: three bytes asked of two move nothing, which is why the two-byte
  // read below still succeeds.
  EXPECT_FALSE(chunk.Read(bytes, 3));
  EXPECT_EQ(chunk.position, 0u);
  EXPECT_EQ(chunk.chunkError, Chunk::kShortRead);
  EXPECT_TRUE(chunk.Read(bytes, 2));  // an earlier error does not stop a read
  // No byte is left, and the flag becomes false; unlike ReadInt, ReadBool does not keep the
  // caller's value.
  chunk.ReadBool(&flag);
  EXPECT_FALSE(flag);
}

TEST(ChunkList, ReadStringNeedsItsNul) {
  Chunk chunk(MakeTag("Comm"));
  // The explicit lengths keep the NULs, which a plain literal would lose. The strings take 6 and 1
  // bytes, so the unterminated "open" starts at 7.
  const std::string data = std::string("first\0", 6) + std::string("\0", 1) + "open";
  ASSERT_TRUE(chunk.Write(data.data(), data.size()));
  chunk.size = chunk.position;
  chunk.position = 0;
  EXPECT_EQ(chunk.ReadString(), "first");
  EXPECT_EQ(chunk.ReadString(), "");
  const uint64_t before = chunk.position;
  // An empty string and a missing one are told apart: "" consumed its NUL, while nullopt leaves
  // position at 7 and sets no error.
  EXPECT_EQ(chunk.ReadString(), std::nullopt);
  EXPECT_EQ(chunk.position, before);
  EXPECT_EQ(chunk.chunkError, Chunk::kNoError);
}

TEST(ChunkList, WritesHeadAndChunksByteForByte) {
  MemIOFile out;
  ChunkList list(&out, kMand, false);
  Chunk* proj = list.AddChunk(MakeTag("PROJ"));
  list.AddChunk(MakeTag("none"));  // never written to: left out
  Chunk* empty = list.AddChunk(MakeTag("Comm"));
  Chunk* big = list.AddChunk(MakeTag("ITRS"));
  ASSERT_TRUE(proj->Write("ab", 2));
  ASSERT_TRUE(proj->Write("cde", 3));
  ASSERT_TRUE(empty->Write("", 0));  // written to, with nothing
  const std::string cells(12345, 'c');
  ASSERT_TRUE(big->Write(cells.data(), cells.size()));

  EXPECT_TRUE(list.Write(kMand));
  // Writing empties the list, so its chunks cannot be looked up afterwards.
  EXPECT_EQ(list.Count(), 0);
  const std::string expected =
      kHead + Chunked("PROJ", "abcde") + Chunked("Comm", "") + Chunked("ITRS", cells);
  // Must stop the test on a mismatch, since the next check reads expected.size() bytes from the
  // buffer.
  ASSERT_EQ(out.GetSize(), int64_t(expected.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer()), expected.size()), expected);

  MemIOFile in(out.GetBuffer(), uint64_t(out.GetSize()));
  ChunkList back(&in, kMand, true);
  EXPECT_EQ(Tags(back), (std::vector<std::string>{"PROJ", "Comm", "ITRS"}));
  EXPECT_EQ(Data(back.FindChunk(MakeTag("ITRS"))), cells);
}

TEST(ChunkList, WriteFailsWhenAChunkIsLostOrTheStreamFails) {
  {
    MemIOFile out;
    ChunkList list(&out, kMand, false);
    ASSERT_TRUE(list.AddChunk(MakeTag("PROJ"))->Write("a", 1));
    Chunk* lost = list.AddChunk(MakeTag("ITRS"));
    ASSERT_TRUE(lost->Write("b", 1));
    // Growing past a 32-bit length is refused before anything is allocated.
    EXPECT_FALSE(lost->Write("x", Chunk::kMaxLength));
    EXPECT_EQ(lost->chunkError, Chunk::kOutOfMemory);
    // The failure sticks: one byte would fit, but the chunk takes no more data.
    EXPECT_FALSE(lost->Write("c", 1));
    EXPECT_FALSE(list.Write(kMand));
    // The failed chunk is left out whole, even the "b" it had accepted, while PROJ is still
    // written: 8 + 9 = 17 bytes.
    EXPECT_EQ(out.GetSize(), int64_t((kHead + Chunked("PROJ", "a")).size()));
  }
  {
    MemIOFile out;
    // Chunk data is gathered in memory, so the chunk's Write still succeeds and the failure shows
    // only in the list's Write.
    out.error = true;
    ChunkList list(&out, kMand, false);
    ASSERT_TRUE(list.AddChunk(MakeTag("PROJ"))->Write("a", 1));
    EXPECT_FALSE(list.Write(kMand));
  }
}

}  // namespace

}  // namespace framework

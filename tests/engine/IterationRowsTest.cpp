#include "engine/IterationRows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"
#include "support/FixedTestSupport.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// A chunk holding `data` as a reader finds it.
struct ReadableChunk {
  explicit ReadableChunk(const Bytes& data) : chunk(framework::MakeTag("ITRS")) {
    if (!data.empty()) chunk.Write(data.data(), data.size());
    chunk.size = chunk.position;
    chunk.position = 0;
  }
  framework::Chunk chunk;
};

template <class T>
Bytes Encode(const std::vector<T>& cells) {
  framework::MemIOFile out;
  if constexpr (sizeof(T) == 2) {
    EXPECT_TRUE(WriteIterationRow16(cells.data(), int(cells.size()), &out));
  } else {
    EXPECT_TRUE(WriteIterationRow32(cells.data(), int(cells.size()), &out));
  }
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

template <class T>
bool Decode(const Bytes& data, std::vector<T>& cells, int coding = 1) {
  ReadableChunk in(data);
  const int count = int(cells.size());
  if constexpr (sizeof(T) == 2) {
    return coding == 0 ? ReadIterationRowOld16(cells.data(), count, &in.chunk)
                       : ReadIterationRow16(cells.data(), count, &in.chunk);
  } else {
    return coding == 0 ? ReadIterationRowOld32(cells.data(), count, &in.chunk)
                       : ReadIterationRow32(cells.data(), count, &in.chunk);
  }
}

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(IterationRows, GoldenCodings) {
  const struct {
    std::vector<int> cells;
    Bytes coded16;
  } cases[] = {
      // 300 equal cells: one run with a two-byte header, n = 298.
      {std::vector<int>(300, 3), {0xaa, 0x09, 0x03}},
      {std::vector<int>(300, 1000), {0x8a, 0x09, 0xe8, 0x03}},
      // A run of two, a delta segment ending before a jump, one literal cell.
      {{5, 5, 7, 9, 400}, {0x20, 0x05, 0x61, 0x02, 0x02, 0x40, 0x90, 0x01}},
      // A jump after a single cell turns the whole segment into literals.
      {{0, 500, 1}, {0x42, 0x00, 0x00, 0xf4, 0x01, 0x01, 0x00}},
      {{-1, -1, -801, -801}, {0x20, 0xff, 0x00, 0xdf, 0xfc}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<short> cells(c.cells.begin(), c.cells.end());
    EXPECT_EQ(Encode(cells), c.coded16) << c.cells.size();
    std::vector<short> back(cells.size(), 77);
    EXPECT_TRUE(Decode(c.coded16, back));
    EXPECT_EQ(back, cells);
  }
  // Headers: five bits, then 7 more per continuation byte.
  const std::pair<int, Bytes> headers[] = {{0, {0x40}},
                                           {31, {0x5f}},
                                           {32, {0xc0, 0x01}},
                                           {4095, {0xdf, 0x7f}},
                                           {4096, {0xc0, 0x80, 0x01}},
                                           {kMaxRunCount, {0xdf, 0xff, 0x7f}}};
  for (const auto& [n, bytes] : headers) {
    framework::MemIOFile out;
    ASSERT_TRUE(WriteRunHeader(&out, n, 0x40));
    EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize()), bytes) << n;
  }
}

// Rows with runs, small steps, jumps, guessed flags, inside values and cells
// not calculated.
template <class T>
std::vector<T> RandomRow(std::mt19937& random, int count, int cap) {
  std::vector<T> row;
  int value = 0;
  while (int(row.size()) < count) {
    const int kind = int(random() % 6);
    const int length = 1 + int(random() % (kind == 0 ? 40 : 6));
    for (int i = 0; i < length && int(row.size()) < count; ++i) {
      if (kind == 1 || kind == 2) value += int(random() % 9) - 4;
      if (kind == 3) value = int(random() % unsigned(cap));
      if (kind == 4) value = ~cap;
      if (kind == 5) value = -1;
      value = std::max(std::min(value, cap - 1), ~cap);
      const bool guessed = value >= 0 && random() % 4 == 0;
      row.push_back(value == -1 ? T(-1) : T(value * 2 + (guessed ? 1 : 0)));
    }
  }
  return row;
}

std::string Request(int coding, int width, const std::vector<int>& cells) {
  std::string line = std::to_string(coding) + " " + std::to_string(width);
  for (const int c : cells) line += " " + std::to_string(c);
  return line;
}

// Our coding 1 is byte for byte the outside coder's; its codings 2 and 0
// decode to the cells it was given.
template <class T>
void CheckAgainstOutsideCoder(int cap) {
  std::mt19937 random(cap);
  std::vector<std::vector<T>> rows;
  for (const int count : {1, 2, 3, 5, 64, 333, 1920}) {
    for (int i = 0; i < 4; ++i) rows.push_back(RandomRow<T>(random, count, cap));
  }
  std::vector<std::string> requests;
  for (const auto& row : rows) {
    const std::vector<int> cells(row.begin(), row.end());
    for (const int coding : {1, 2, 0}) requests.push_back(Request(coding, int(sizeof(T)), cells));
  }
  const std::vector<std::string> answers = fixedtest::AskOracle(ITRS_ROWS, requests);
  ASSERT_EQ(answers.size(), requests.size());
  size_t at = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "cells " << row.size() << " width " << sizeof(T));
    EXPECT_EQ(Encode(row), FromHex(answers[at++]));
    std::vector<T> back(row.size(), 77);
    ASSERT_TRUE(Decode(Encode(row), back));
    EXPECT_EQ(back, row);

    std::vector<T> values(row.size(), 77);
    ASSERT_TRUE(Decode(FromHex(answers[at++]), values));
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(T(values[i] << 1), T(row[i] & ~1)) << i;

    std::vector<T> old(row.size(), 77);
    ASSERT_TRUE(Decode(FromHex(answers[at++]), old, 0));
    EXPECT_EQ(old, row);
  }
}

TEST(IterationRows, RoundTripsAndOutsideCoderAgree) {
  CheckAgainstOutsideCoder<short>(400);
  CheckAgainstOutsideCoder<short>(16000);
  CheckAgainstOutsideCoder<int>(600);
  CheckAgainstOutsideCoder<int>(500000000);
}

// A row cut short anywhere, or a segment passing the row's end, is bad.
TEST(IterationRows, TruncatedAndOverlongRowsAreBad) {
  std::mt19937 random(7);
  const std::vector<short> row = RandomRow<short>(random, 200, 400);
  const Bytes coded = Encode(row);
  for (size_t cut = 0; cut < coded.size(); ++cut) {
    std::vector<short> back(row.size());
    EXPECT_FALSE(Decode(Bytes(coded.begin(), coded.begin() + std::ptrdiff_t(cut)), back)) << cut;
  }
  const struct {
    int count;
    Bytes data;
    int coding;
  } bad[] = {
      {4, {0x23, 0x01}, 1},                    // a run of 5 in a row of 4
      {2, {0x42, 1, 0, 2, 0, 3, 0}, 1},        // 3 literals in a row of 2
      {3, {0x62, 1, 1, 1}, 1},                 // fits: the control case below
      {2, {0xff, 0xff, 0xff, 0x00}, 1},        // the longest header, far too long
      {4, {0x02, 0x00, 0x07, 0x00}, 0},        // a run of 5 in a row of 4
      {2, {0xfd, 0xff, 1, 0, 2, 0, 3, 0}, 0},  // 3 literals in a row of 2
      {4, {0x01, 0x00}, 0},                    // the run's cell is missing
  };
  for (const auto& c : bad) {
    std::vector<short> back(size_t(c.count));
    const bool fits = c.data == Bytes{0x62, 1, 1, 1};
    EXPECT_EQ(Decode(c.data, back, c.coding), fits) << c.count;
  }
}

}  // namespace
}  // namespace engine

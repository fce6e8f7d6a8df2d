#include "framework/Rle8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "framework/Bitmap.h"

namespace framework {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& row, bool last = false) {
  Bytes out(Rle8RowBound(row.size()));
  out.resize(EncodeRle8Row(row.data(), int(row.size()), last, true, out.data()));
  return out;
}

Bytes Repeat(size_t n, uint8_t value) {
  return Bytes(n, value);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(Rle8, EncoderChoosesRunsAndAbsoluteStretches) {
  Bytes distinct300(300);
  for (size_t i = 0; i < 300; ++i) distinct300[i] = uint8_t(i % 7 == 0 ? i : i * 3 + 1);
  const struct {
    const char* name;
    Bytes row;
    Bytes coded;
  } cases[] = {
      {"ten equal", Repeat(10, 4), {10, 4, 0, 0}},
      {"five different", {1, 2, 3, 4, 5}, {0, 5, 1, 2, 3, 4, 5, 0, 0, 0}},
      {"four different", {1, 2, 3, 4}, {0, 4, 1, 2, 3, 4, 0, 0}},
      {"three different: too few for a stretch", {1, 2, 3}, {1, 1, 1, 2, 1, 3, 0, 0}},
      {"one pixel", {9}, {1, 9, 0, 0}},
      {"300 equal", Repeat(300, 2), {255, 2, 45, 2, 0, 0}},
      // A single pixel before a long run is coded alone.
      {"single before a run", Join({{5}, Repeat(6, 1)}), {1, 5, 6, 1, 0, 0}},
      // Pairs keep the balance, so the look-ahead runs to the row's end and
      // everything goes into one stretch.
      {"single before pairs", {5, 1, 1, 2, 2, 3, 3}, {0, 7, 5, 1, 1, 2, 2, 3, 3, 0, 0, 0}},
      // A stretch ends where a run long enough to pay for itself begins.
      {"stretch then run", Join({{1, 2, 3, 4}, Repeat(5, 7)}), {0, 4, 1, 2, 3, 4, 5, 7, 0, 0}},
      {"stretch takes short runs",
       {1, 2, 3, 3, 4, 5, 6, 6, 7},
       {0, 9, 1, 2, 3, 3, 4, 5, 6, 6, 7, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.row), c.coded) << c.name;
  EXPECT_EQ(Encode({9}, true), (Bytes{1, 9, 0, 0, 0, 1}));

  // Without stretches every pixel goes into a run.
  Bytes row = {1, 2, 3, 4, 5};
  Bytes runsOnly(Rle8RowBound(5));
  runsOnly.resize(EncodeRle8Row(row.data(), 5, false, false, runsOnly.data()));
  EXPECT_EQ(runsOnly, (Bytes{1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 0, 0}));

  // Stretches hold at most 252 pixels.
  const Bytes coded = Encode(distinct300);
  ASSERT_GE(coded.size(), 2u + 252);
  EXPECT_EQ(coded[0], 0);
  EXPECT_EQ(coded[1], 252);
}

TEST(Rle8, EncodedRowsDecodeToThemselves) {
  std::mt19937 random(3);
  for (int round = 0; round < 400; ++round) {
    const int width = 1 + int(random() % 600), height = 1 + int(random() % 4);
    Bitmap bitmap, back;
    ASSERT_TRUE(bitmap.Create(width, height, 1));
    ASSERT_TRUE(back.Create(width, height, 1));
    Bytes coded;
    for (int y = height - 1; y >= 0; --y) {
      uint8_t* row = bitmap.GetRow(y);
      // Runs of random lengths, short ones most often, from a few values.
      for (int x = 0; x < width;) {
        const int run = 1 + int(random() % (random() % 4 == 0 ? 300 : 4));
        const uint8_t value = uint8_t(random() % (round % 2 ? 4 : 256));
        for (int i = 0; i < run && x < width; ++i) row[x++] = value;
      }
      Bytes one(Rle8RowBound(size_t(width)));
      one.resize(EncodeRle8Row(row, width, y == 0, round % 3 != 0, one.data()));
      ASSERT_LE(one.size(), Rle8RowBound(size_t(width)));
      coded.insert(coded.end(), one.begin(), one.end());
    }
    ASSERT_EQ(back.DecodeRle8(coded.data(), coded.size()), height) << round;
    for (int y = 0; y < height; ++y) {
      ASSERT_EQ(std::memcmp(back.GetRow(y), bitmap.GetRow(y), size_t(width)), 0) << round;
    }
  }
}

TEST(Rle8, DecoderFixtures) {
  // Bitmaps of 4 x 2 that start filled with 0xee; rows listed top first.
  const uint8_t e = 0xee;
  const struct {
    const char* name;
    Bytes data;
    int result;
    std::array<std::array<uint8_t, 4>, 2> rows;
  } cases[] = {
      {"strict form", {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 0, 1}, 2, {{{2, 2, 3, 3}, {1, 1, 1, 1}}}},
      {"last row without end of line", {4, 1, 0, 0, 4, 2, 0, 1}, 2, {{{2, 2, 2, 2}, {1, 1, 1, 1}}}},
      {"odd absolute stretch with its pad",
       {0, 3, 5, 6, 7, 0, 1, 8, 0, 0, 4, 2, 0, 0, 0, 1},
       2,
       {{{2, 2, 2, 2}, {5, 6, 7, 8}}}},
      {"even absolute stretch",
       {0, 4, 5, 6, 7, 8, 0, 0, 4, 2, 0, 1},
       2,
       {{{2, 2, 2, 2}, {5, 6, 7, 8}}}},
      {"end of line at a row's start is ignored",
       {4, 1, 0, 0, 0, 0, 4, 2, 0, 0, 0, 1},
       2,
       {{{2, 2, 2, 2}, {1, 1, 1, 1}}}},
      {"early end of line, strict form",
       {2, 1, 0, 0, 0, 0, 4, 2, 0, 1},
       2,
       {{{2, 2, 2, 2}, {1, 1, e, e}}}},
      {"early end of line, single", {2, 1, 0, 0, 4, 2, 0, 1}, 2, {{{2, 2, 2, 2}, {1, 1, e, e}}}},
      {"early end of bitmap", {4, 1, 0, 0, 0, 1}, 2, {{{e, e, e, e}, {1, 1, 1, 1}}}},
      {"end of bitmap inside a row", {1, 1, 0, 1}, 2, {{{e, e, e, e}, {1, e, e, e}}}},
      // Rows coded with their padding, as some writers do: pixels past the
      // width are dropped up to the end of line.
      {"run past the width", {5, 1, 0, 0, 4, 2, 0, 1}, 2, {{{2, 2, 2, 2}, {1, 1, 1, 1}}}},
      {"padding coded as a run",
       {4, 1, 2, 0, 0, 0, 3, 2, 1, 2, 2, 0, 0, 0, 0, 1},
       2,
       {{{2, 2, 2, 2}, {1, 1, 1, 1}}}},
      {"stretch past the width",
       {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 4, 2, 0, 1},
       2,
       {{{2, 2, 2, 2}, {1, 2, 3, 4}}}},
      {"full row running into the next",
       {4, 1, 4, 2, 0, 0, 0, 1},
       2,
       {{{e, e, e, e}, {1, 1, 1, 1}}}},
      {"moves refused", {4, 1, 0, 0, 0, 2, 1, 0, 0, 1}, 0, {}},
      {"stretch at the data's end", {4, 1, 0, 0, 0, 4, 1, 2, 3, 4}, 0, {}},
      {"missing end of bitmap", {4, 1, 0, 0, 4, 2, 0, 0}, 0, {}},
      {"nothing after the last row", {4, 1, 0, 0, 4, 2}, 0, {}},
      {"moves after a full row", {4, 1, 0, 2, 0, 0}, 0, {}},
      {"truncated", {4}, 0, {}},
      {"empty", {}, 0, {}},
  };
  for (const auto& c : cases) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 2, 1));
    for (int y = 0; y < 2; ++y) std::memset(bitmap.GetRow(y), e, 4);
    EXPECT_EQ(bitmap.DecodeRle8(c.data.data(), c.data.size()), c.result) << c.name;
    if (c.result == 0) continue;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(bitmap.GetPixelIndex(x, y), c.rows[size_t(y)][size_t(x)])
            << c.name << " " << x << "," << y;
      }
    }
  }
  Bitmap trueColour;
  ASSERT_TRUE(trueColour.Create(4, 1, 3));
  const Bytes data = {4, 1, 0, 1};
  EXPECT_EQ(trueColour.DecodeRle8(data.data(), data.size()), 0);
}

}  // namespace

}  // namespace framework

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
      // No padding at width 4: nothing may pass the width.
      {"run past the width", {5, 1, 0, 0, 4, 2, 0, 1}, 0, {}},
      {"run after a full row", {4, 1, 2, 0, 0, 0, 4, 2, 0, 0, 0, 1}, 0, {}},
      {"stretch past the width", {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 4, 2, 0, 1}, 0, {}},
      // A full row without its end of line would swallow the next row.
      {"full row running into the next", {4, 1, 4, 2, 0, 0, 0, 1}, 0, {}},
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

// ImageMagick codes each row with its padding up to the stride (8 bytes for
// width 5). The first fixture is what it wrote for a 5 x 2 picture, bottom row
// 5 x index 5, top row indexes 0 to 4.
TEST(Rle8, RowsCodedWithTheirPaddingUpToTheStride) {
  const struct {
    const char* name;
    Bytes data;
    bool accepted;
  } cases[] = {
      {"as ImageMagick writes",
       {5, 5, 3, 0, 0, 0, 1, 0, 1, 1, 1, 2, 1, 3, 1, 4, 3, 0, 0, 0, 0, 1},
       true},
      {"padding as a stretch",
       {0, 8, 5, 5, 5, 5, 5, 9, 9, 9, 0, 0, 0, 5, 0, 1, 2, 3, 4, 0, 0, 1},
       true},
      {"padding past the stride", {5, 5, 4, 0, 0, 0, 0, 5, 0, 1, 2, 3, 4, 0, 0, 0, 0, 1}, false},
      {"stretch past the stride",
       {0, 9, 5, 5, 5, 5, 5, 9, 9, 9, 9, 0, 0, 0, 0, 5, 0, 1, 2, 3, 4, 0, 0, 1},
       false},
      {"padded row running into the next", {5, 5, 3, 0, 1, 0, 0, 0, 0, 1}, false},
  };
  for (const auto& c : cases) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(5, 2, 1));
    EXPECT_EQ(bitmap.DecodeRle8(c.data.data(), c.data.size()), c.accepted ? 2 : 0) << c.name;
    if (!c.accepted) continue;
    EXPECT_EQ(Bytes(bitmap.GetRow(1), bitmap.GetRow(1) + 5), Repeat(5, 5)) << c.name;
    EXPECT_EQ(Bytes(bitmap.GetRow(0), bitmap.GetRow(0) + 5), (Bytes{0, 1, 2, 3, 4})) << c.name;
  }
}

// The strict form every reader accepts: each row fills exactly its width and
// ends with an end of line; the bitmap ends with an end of bitmap and nothing
// follows. Written apart from DecodeRle8, so that the encoder is checked by a
// reader that forgives nothing.
bool ReadStrictRle8(const Bytes& data, int width, int height, std::vector<Bytes>* rows) {
  size_t p = 0;
  rows->clear();
  for (int y = 0; y < height; ++y) {
    Bytes row;
    while (int(row.size()) < width) {
      if (data.size() - p < 2) return false;
      const int first = data[p], second = data[p + 1];
      p += 2;
      if (first > 0) {
        row.insert(row.end(), size_t(first), uint8_t(second));
      } else if (second >= 3) {
        if (data.size() - p < size_t(second + (second & 1))) return false;
        row.insert(row.end(), data.begin() + std::ptrdiff_t(p),
                   data.begin() + std::ptrdiff_t(p + size_t(second)));
        p += size_t(second + (second & 1));
      } else {
        return false;  // an escape before the row is full
      }
    }
    if (int(row.size()) != width || data.size() - p < 2 || data[p] != 0 || data[p + 1] != 0) {
      return false;
    }
    p += 2;
    rows->push_back(std::move(row));
  }
  return data.size() - p == 2 && data[p] == 0 && data[p + 1] == 1;
}

TEST(Rle8, EncoderWritesTheStrictForm) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const int width = 1 + int(random() % 300), height = 1 + int(random() % 3);
    const bool stretches = round % 2 == 0;
    std::vector<Bytes> rows;
    Bytes coded;
    for (int y = 0; y < height; ++y) {
      Bytes row(static_cast<size_t>(width));
      for (int x = 0; x < width;) {
        const int run = 1 + int(random() % (random() % 4 == 0 ? 300 : 3));
        const uint8_t value = uint8_t(random() % 5);
        for (int i = 0; i < run && x < width; ++i) row[size_t(x++)] = value;
      }
      Bytes one(Rle8RowBound(size_t(width)));
      one.resize(EncodeRle8Row(row.data(), width, y == height - 1, stretches, one.data()));
      coded.insert(coded.end(), one.begin(), one.end());
      rows.push_back(std::move(row));
    }
    std::vector<Bytes> read;
    ASSERT_TRUE(ReadStrictRle8(coded, width, height, &read)) << round;
    EXPECT_EQ(read, rows) << round;
  }
}

TEST(Rle8, TrueColourBitmapsAreRefused) {
  Bitmap trueColour;
  ASSERT_TRUE(trueColour.Create(4, 1, 3));
  const Bytes data = {4, 1, 0, 1};
  EXPECT_EQ(trueColour.DecodeRle8(data.data(), data.size()), 0);
}

}  // namespace

}  // namespace framework

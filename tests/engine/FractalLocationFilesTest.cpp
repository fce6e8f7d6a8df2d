// The "KVPL" chunk (round trips and hand-made bytes) and the older location
// files in their text and binary forms, whole and truncated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/FractalLocation.h"
#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"
#include "support/FixedTestSupport.h"
#include "support/LocationTestSupport.h"

namespace engine {

using framework::Chunk;
using framework::MakeTag;
using framework::MemIOFile;

using namespace fixedtest;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr uint32_t kDocumentTag = MakeTag("MAND");

// The chunk list of a document holding what the location writes.
Bytes WrittenList(const FractalLocation& location) {
  MemIOFile stream;
  ChunkList list(&stream, kDocumentTag, false);
  location.WriteChunk(list);
  EXPECT_TRUE(list.Write(kDocumentTag));
  return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// A document list with one "KVPL" chunk of the given bytes.
Bytes ListWithChunk(const Bytes& data) {
  Bytes list = {'M', 'A', 'N', 'D', 0, 0, 0, 0, 'K', 'V', 'P', 'L'};
  const auto size = uint32_t(data.size());
  for (int k = 0; k < 4; ++k) list.push_back(uint8_t(size >> (8 * k)));
  list.insert(list.end(), data.begin(), data.end());
  return list;
}

void AppendInt(Bytes& bytes, int32_t value) {
  for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(uint32_t(value) >> (8 * k)));
}

// Reads the list's location chunk into the location; returns the chunk's error.
int ReadList(const Bytes& bytes, FractalLocation& location) {
  MemIOFile stream(bytes.data(), bytes.size());
  ChunkList list(&stream, kDocumentTag, true);
  location.ReadChunk(list);
  Chunk* chunk = list.FindChunk(MakeTag("KVPL"));
  return chunk ? chunk->chunkError : -1;
}

// The n big-endian bytes standing for value * 2^(8n - 35), two's complement.
void AppendNumber(Bytes& bytes, const char* value, int n) {
  FixedNumber number;
  number.Parse(value);
  mpz_class s = ValueOf(number);
  mpz_fdiv_q_2exp(s.get_mpz_t(), s.get_mpz_t(), FractionBits(120) + 35 - 8 * n);
  const mpz_class modulus = mpz_class(1) << (8 * n);
  s = ((s % modulus) + modulus) % modulus;
  Bytes out(n, 0);
  std::size_t written = 0;
  mpz_export(out.data(), &written, 1, 1, 0, 0, s.get_mpz_t());
  bytes.insert(bytes.end(), n - written, 0);
  bytes.insert(bytes.end(), out.begin(), out.begin() + written);
}

int StoredBytes(const Bytes& list) {
  return list[20] | list[21] << 8 | list[22] << 16 | list[23] << 24;
}

TEST(LocationChunk, LocationChunk_NumberLengthFollowsThePrecision) {
  auto location = MakeLocation(640, 480);
  struct Case {
    double zoom;
    int precisionBits, bytes;
  };
  // Each zoom is relative to the one before.
  for (Case c : {Case{0, 6, 24}, Case{6994, 7000, 898}, Case{494, 7494, 960}}) {
    location->ChangeZoomCount(c.zoom, false);
    EXPECT_EQ(location->precisionBits, c.precisionBits);
    const Bytes list = WrittenList(*location);
    EXPECT_EQ(list.size(), 8u + 8 + 8 + 6u * c.bytes);
    EXPECT_EQ(StoredBytes(list), c.bytes);
  }
}

// The six numbers a list's chunk holds, read back as ReadBytes reads them.
std::vector<FixedNumber> StoredNumbers(const Bytes& list) {
  const int n = StoredBytes(list);
  MemIOFile stream(list.data() + 24, list.size() - 24);
  std::vector<FixedNumber> numbers(6);
  for (FixedNumber& number : numbers) number.ReadBytes(stream, n);
  return numbers;
}

TEST(LocationChunk, LocationChunk_RoundTripKeepsEveryStoredBit) {
  for (double zoom : {0.0, 100.0, 3000.0, 7490.0}) {
    auto location = MakeLocation(640, 480);
    location->ChangeZoomCount(zoom, false);
    location->Rotate(0.3);
    location->SetCentre(location->upperLeftX, location->bottomRightY);
    location->juliaX.Parse("-0.7436438870371587");
    location->juliaY.Parse("0.1318259042053");
    const Bytes list = WrittenList(*location);
    // Written the same twice, and 0 where a byte would lie below the lowest
    // word (from the 957th byte of a number on): nothing from outside the numbers.
    EXPECT_EQ(WrittenList(*location), list);
    const int n = StoredBytes(list);
    for (int k = 0; k < 6; ++k) {
      for (int byte = 956; byte < n; ++byte) {
        EXPECT_EQ(list[24 + k * n + byte], 0) << "number " << k << ", byte " << byte;
      }
    }

    // Each number is stored as its top 8n - 35 fraction bits (all of them
    // from n = 957 on).
    const long dropped = std::max(0, 7648 - 8 * n);
    LocationUndoStep state;
    location->CaptureState(state);
    const std::vector<FixedNumber> stored = StoredNumbers(list);
    const FixedNumber* captured[] = {&state.centreX, &state.centreY, &state.topMidX,
                                     &state.topMidY, &state.juliaX,  &state.juliaY};
    for (int k = 0; k < 6; ++k) {
      mpz_class expected = ValueOf(*captured[k]);
      mpz_fdiv_q_2exp(expected.get_mpz_t(), expected.get_mpz_t(), dropped);
      EXPECT_EQ(ValueOf(stored[k]), mpz_class(expected << dropped)) << "number " << k;
    }

    // Read back, the frame lies about the stored centre and top midpoint
    // with the stored seed: captured again, it gives every stored number.
    auto read = MakeLocation(640, 480);
    EXPECT_EQ(ReadList(list, *read), Chunk::kNoError);
    LocationUndoStep again;
    read->CaptureState(again);
    const FixedNumber* back[] = {&again.centreX, &again.centreY, &again.topMidX,
                                 &again.topMidY, &again.juliaX,  &again.juliaY};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(ValueOf(*back[k]), ValueOf(stored[k])) << "zoom " << zoom << ", number " << k;
    }
    EXPECT_NEAR(read->zoomCount, location->zoomCount, 1e-9);
    EXPECT_NEAR(read->rotation, location->rotation, 1e-9);
  }
}

// Saved, read and saved again any number of times, a location gives the
// same bytes: nothing creeps by a unit per round.
TEST(LocationChunk, LocationChunk_ReadAndWriteAreExactInverses) {
  for (double zoom : {0.0, 31.5, 100.0, 3000.0, 7490.0}) {
    for (double angle : {0.0, 0.3, -2.0}) {
      SCOPED_TRACE(::testing::Message() << "zoom " << zoom << ", angle " << angle);
      auto location = MakeLocation(640, 480);
      location->ChangeZoomCount(zoom, false);
      location->Scroll(17, -9);
      location->Rotate(angle);
      const Bytes first = WrittenList(*location);
      Bytes list = first;
      for (int round = 0; round < 4; ++round) {
        auto read = MakeLocation(640, 480);
        ASSERT_EQ(ReadList(list, *read), Chunk::kNoError);
        list = WrittenList(*read);
        ASSERT_EQ(list, first) << "round " << round;
      }
    }
  }
}

TEST(LocationChunk, LocationChunk_VersionOneFixture) {
  Bytes data;
  AppendInt(data, 1);
  AppendInt(data, 12);
  for (const char* value : {"-2", "1.5", "2", "1.5", "2", "-1.5", "-0.5", "0.25"}) {
    AppendNumber(data, value, 12);
  }
  auto location = MakeLocation(400, 300);
  EXPECT_EQ(ReadList(ListWithChunk(data), *location), Chunk::kNoError);
  // The frame is squared for the grid about its diagonal's midpoint.
  EXPECT_NEAR(location->upperLeftX.ToDouble(), -2, 1e-12);
  EXPECT_NEAR(location->upperLeftY.ToDouble(), 1.5, 1e-12);
  EXPECT_NEAR(location->bottomRightX.ToDouble(), 2, 1e-12);
  EXPECT_NEAR(location->bottomRightY.ToDouble(), -1.5, 1e-12);
  EXPECT_EQ(location->juliaX.ToDouble(), -0.5);
  EXPECT_EQ(location->juliaY.ToDouble(), 0.25);
  EXPECT_EQ(location->symmetryRow, 150);
}

TEST(LocationChunk, LocationChunk_DamagedChunks) {
  auto moved = [] {
    auto location = MakeLocation(640, 480);
    location->ChangeZoomCount(5, false);
    location->Scroll(40, 40);
    return location;
  };
  struct Case {
    const char* what;
    int version, bytes;
    int numbers;
    int error;
    bool defaultFrame;
  };
  const Case cases[] = {
      {"too short numbers", 2, 7, 6, Chunk::kBadValue, true},
      {"too long numbers", 2, 961, 6, Chunk::kBadValue, true},
      {"no count", 2, -1, 0, Chunk::kShortRead, true},
      // An unknown version reads on as version 1.
      {"version 9", 9, 2, 8, Chunk::kBadValue, false},
  };
  for (const Case& c : cases) {
    Bytes data;
    AppendInt(data, c.version);
    if (c.bytes >= 0) AppendInt(data, c.bytes);
    for (int k = 0; k < c.numbers; ++k) AppendNumber(data, "0.5", c.version == 2 ? 16 : 2);
    auto location = moved();
    EXPECT_EQ(ReadList(ListWithChunk(data), *location), c.error) << c.what;
    EXPECT_EQ(location->SameAs(*MakeLocation(640, 480)), c.defaultFrame) << c.what;
  }
  // A version 9 chunk read as version 1: eight numbers of m bytes.
  Bytes data;
  AppendInt(data, 9);
  AppendInt(data, 16);
  for (const char* value : {"-2", "1", "2", "1", "2", "-1", "0.5", "0.5"}) {
    AppendNumber(data, value, 16);
  }
  auto location = moved();
  EXPECT_EQ(ReadList(ListWithChunk(data), *location), Chunk::kBadValue);
  EXPECT_NEAR(location->upperLeftY.ToDouble(), 1, 1e-12);
  EXPECT_EQ(location->juliaX.ToDouble(), 0.5);
}

TEST(LocationChunk, LocationChunk_ATruncatedNumberReadsAsZeros) {
  auto location = MakeLocation(640, 480);
  location->juliaY.Parse("1.8");
  Bytes list = WrittenList(*location);
  // Cut the seed's y after its first five bytes, 00 00 00 00 39: 1.78125.
  const int n = StoredBytes(list);
  list.resize(list.size() - (n - 5));
  const uint32_t size = uint32_t(8 + 6 * n - (n - 5));
  for (int k = 0; k < 4; ++k) list[12 + k] = uint8_t(size >> (8 * k));
  auto read = MakeLocation(640, 480);
  EXPECT_EQ(ReadList(list, *read), Chunk::kShortRead);
  EXPECT_EQ(read->juliaY.ToDouble(), 1.78125);
  EXPECT_NEAR(read->upperLeftX.ToDouble(), location->upperLeftX.ToDouble(), 1e-15);
}

TEST(LocationChunk, LocationChunk_NoChunkOrNoListChangesNothing) {
  auto location = MakeLocation(640, 480);
  location->Scroll(5, 5);
  const std::string frame = FrameText(*location);
  const Bytes other = {'M', 'A', 'N', 'D', 0, 0, 0, 0, 'C', 'o', 'm', 'm', 1, 0, 0, 0, 'x'};
  EXPECT_EQ(ReadList(other, *location), -1);
  Bytes wrongRoot = WrittenList(*MakeLocation(640, 480));
  wrongRoot[0] = 'X';
  ReadList(wrongRoot, *location);
  EXPECT_EQ(FrameText(*location), frame);
}

class LegacyFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder && *folder ? folder : "/tmp") + "/legacy-location-" +
            std::to_string(getpid());
  }
  void TearDown() override { std::remove(path_.c_str()); }
  const char* Write(const std::string& content) {
    std::ofstream(path_, std::ios::binary) << content;
    return path_.c_str();
  }
  std::unique_ptr<FractalLocation> Moved() {
    auto location = MakeLocation(640, 480);
    location->ZoomRect(10, 10, 10, 10, 4);
    return location;
  }
  // The corners of the default frame (a text file may have set the seed
  // before it failed).
  static bool IsDefault(const FractalLocation& location) {
    const auto fresh = MakeLocation(640, 480);
    return location.upperLeftX.IsNearlyEqual(fresh->upperLeftX) &&
           location.upperLeftY.IsNearlyEqual(fresh->upperLeftY) &&
           location.upperRightX.IsNearlyEqual(fresh->upperRightX) &&
           location.upperRightY.IsNearlyEqual(fresh->upperRightY) &&
           location.bottomRightX.IsNearlyEqual(fresh->bottomRightX) &&
           location.bottomRightY.IsNearlyEqual(fresh->bottomRightY);
  }
  std::string path_;
};

std::string TextFile(const char* const (&keys)[8], const char* const (&values)[8]) {
  std::string text;
  for (int k = 0; k < 8; ++k) text += std::string(keys[k]) + " = " + values[k] + "\r\n";
  return text;
}

constexpr const char* kKeys[8] = {"UpperLeftX",   "UpperLeftY",   "UpperRightX", "UpperRightY",
                                  "BottomRightX", "BottomRightY", "JuliaX",      "JuliaY"};
constexpr const char* kValues[8] = {"-1.5", "1", "0.5", "1", "0.5", "-0.5", "-0.75", "0.125"};

TEST_F(LegacyFile, LegacyFile_TextForm) {
  auto location = Moved();
  ASSERT_TRUE(location->LoadLocationFile(Write(TextFile(kKeys, kValues))));
  EXPECT_NEAR(location->upperLeftX.ToDouble(), -1.5, 1e-12);
  EXPECT_NEAR(location->upperLeftY.ToDouble(), 1, 1e-12);
  EXPECT_EQ(location->juliaX.ToDouble(), -0.75);
  EXPECT_EQ(location->juliaY.ToDouble(), 0.125);

  const char* lower[8] = {"upperleftx",   "upperlefty",   "upperrightx", "upperrighty",
                          "bottomrightx", "bottomrighty", "juliax",      "juliay"};
  auto second = Moved();
  EXPECT_TRUE(second->LoadLocationFile(Write(TextFile(lower, kValues))));
  EXPECT_TRUE(second->SameAs(*location));
  // The last line may end at the end of the file.
  std::string unterminated = TextFile(kKeys, kValues);
  unterminated.resize(unterminated.size() - 2);
  auto third = Moved();
  EXPECT_TRUE(third->LoadLocationFile(Write(unterminated)));
  EXPECT_TRUE(third->SameAs(*location));
}

TEST_F(LegacyFile, LegacyFile_DamagedTextGivesTheDefaultFrame) {
  const std::string whole = TextFile(kKeys, kValues);
  const std::string withoutJulia =
      whole.substr(0, whole.find("JuliaX")) + whole.substr(whole.find("JuliaY"));
  const char* wrongValues[8] = {"-1.5", "1", "0.5", "1", "-1e5", "-0.5", "-0.75", "0.125"};
  const char* longValues[8] = {"-1.5", "1", "0.5", "1", "0.5", "-0.5", "-0.75", "0.125"};
  std::string longLine = TextFile(kKeys, longValues);
  longLine.insert(longLine.find("0.125") + 5, 4000, ' ');
  std::string fittingLine = TextFile(kKeys, longValues);
  fittingLine.insert(fittingLine.find("0.125") + 5, 3995, ' ');
  struct Case {
    const char* what;
    std::string content;
    bool read;
  };
  const Case cases[] = {
      {"no JuliaX", withoutJulia, false},
      {"a value that does not parse", TextFile(kKeys, wrongValues), false},
      {"a value line past 4000 bytes", longLine, false},
      {"a value line of 4000 bytes", fittingLine, true},
      {"cut inside the third key", whole.substr(0, whole.find("UpperRightX") + 5), false},
      {"cut after the first value", whole.substr(0, whole.find("UpperLeftY")), false},
      {"too short for a key", "Upper", false},
  };
  for (const Case& c : cases) {
    auto location = Moved();
    EXPECT_EQ(location->LoadLocationFile(Write(c.content)), c.read) << c.what;
    if (!c.read) {
      EXPECT_TRUE(IsDefault(*location)) << c.what;
    }
  }
}

// A binary block: "KVPL", four bytes, a big-endian m and four numbers of 2m
// bytes (x minimum, x maximum, y maximum, y minimum) standing for S * 2^(3 - 8n).
std::string BinaryBlock(int m, std::initializer_list<const char*> values) {
  std::string block = "KVPL....";
  block += char(m >> 8);
  block += char(m & 0xff);
  for (const char* value : values) {
    FixedNumber number;
    number.Parse(value);
    const int n = 2 * m;
    for (int k = 0; k < n; ++k) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(number.words);
      block += char(bytes[8 * 119 - 1 - k]);
    }
  }
  return block;
}

TEST_F(LegacyFile, LegacyFile_BinaryForm) {
  const std::string block = BinaryBlock(3, {"-1.25", "0.75", "0.5", "-1"});
  auto location = Moved();
  location->juliaX.Parse("0.3");
  ASSERT_TRUE(location->LoadLocationFile(Write(std::string(100, 'z') + block + "tail")));
  EXPECT_NEAR(location->upperLeftX.ToDouble(), -1.25, 1e-12);
  EXPECT_NEAR(location->upperLeftY.ToDouble(), 0.5, 1e-12);
  EXPECT_NEAR(location->bottomRightY.ToDouble(), -1, 1e-12);
  EXPECT_EQ(location->juliaX.ToDouble(), 0.3) << "the seed is not part of the block";
}

TEST_F(LegacyFile, LegacyFile_BinaryBlocksThatAreNotWhole) {
  const std::string block = BinaryBlock(3, {"-1.25", "0.75", "0.5", "-1"});
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"cut by the end of the first 4000 bytes", std::string(4000 - block.size() + 1, 'z') + block},
      {"cut by the end of the file", std::string(10, 'z') + block.substr(0, block.size() - 1)},
      {"a tag with its size field past the end", std::string(10, 'z') + "KVPL...."},
      {"a tag at the very end", std::string(10, 'z') + "KVPL"},
      {"m of 0", std::string(10, 'z') + BinaryBlock(0, {})},
      {"m of 101", std::string(10, 'z') + BinaryBlock(101, {"1", "2", "3", "4"})},
      {"no tag", std::string(5000, 'z') + block},
      {"an empty file", ""},
  };
  for (const Case& c : cases) {
    auto location = Moved();
    EXPECT_FALSE(location->LoadLocationFile(Write(c.content))) << c.what;
    EXPECT_TRUE(IsDefault(*location)) << c.what;
  }
  auto location = Moved();
  const std::string frame = FrameText(*location);
  EXPECT_FALSE(location->LoadLocationFile("/nonexistent/folder/location.txt"));
  EXPECT_EQ(FrameText(*location), frame) << "a file that cannot be opened changes nothing";
}

}  // namespace

}  // namespace engine

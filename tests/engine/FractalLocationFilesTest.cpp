// The "KVPL" chunk (round trips and hand-made bytes) and the older location
// files in their text and binary forms, whole and truncated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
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

// Anything wrong in the chunk, or a frame the numbers cannot hold, says
// nothing about where the picture was: the reader reports it and gives the
// default frame. An unknown version is no longer read as version 1, and
// a chunk cut inside its numbers no longer applies with zeros.
TEST(LocationChunk, LocationChunk_DamagedChunksGiveTheDefaultFrame) {
  const auto numbers = [](int version, int bytes, std::vector<const char*> values) {
    Bytes data;
    AppendInt(data, version);
    AppendInt(data, bytes);
    for (const char* value : values) AppendNumber(data, value, bytes);
    return ListWithChunk(data);
  };
  Bytes cut = WrittenList(*MakeLocation(640, 480));
  const int n = StoredBytes(cut);
  cut.resize(cut.size() - 3);
  for (int k = 0; k < 4; ++k) cut[12 + k] = uint8_t((8 + 6 * n - 3) >> (8 * k));
  Bytes noise = ListWithChunk(Bytes(8 + 6 * 24, 0));
  std::mt19937 random(7);
  for (size_t k = 16; k < noise.size(); ++k) noise[k] = uint8_t(random());
  const struct {
    const char* what;
    Bytes list;
    int error;
  } cases[] = {
      {"too short numbers", numbers(2, 7, std::vector<const char*>(6, "0.5")), Chunk::kBadValue},
      {"too long numbers", numbers(2, 961, {}), Chunk::kBadValue},
      {"no count", ListWithChunk({2, 0, 0, 0}), Chunk::kShortRead},
      {"version 9", numbers(9, 16, {"-2", "1", "2", "1", "2", "-1", "0.5", "0.5"}),
       Chunk::kBadValue},
      {"version 1, count 17", numbers(1, 17, std::vector<const char*>(8, "0.5")), Chunk::kBadValue},
      {"cut inside the last number", cut, Chunk::kShortRead},
      {"random bytes", noise, -2},
      {"centre beyond the numbers' range",
       numbers(2, 24, {"-99999999.5", "0.5", "-99999999.5", "1", "0", "0"}), -2},
      {"no width or height", numbers(2, 24, {"0.25", "0.5", "0.25", "0.5", "0", "0"}),
       Chunk::kNoError},
      {"no chunk", {'M', 'A', 'N', 'D', 0, 0, 0, 0, 'C', 'o', 'm', 'm', 1, 0, 0, 0, 'x'}, -1},
      {"no document", {'X', 'A', 'N', 'D', 0, 0, 0, 0, 'K', 'V', 'P', 'L', 0, 0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto location = MakeLocation(640, 480);
    location->ChangeZoomCount(5, false);
    location->Scroll(40, 40);
    location->juliaX.Parse("0.125");
    MemIOFile stream(c.list.data(), c.list.size());
    ChunkList list(&stream, kDocumentTag, true);
    EXPECT_FALSE(location->ReadChunk(list));
    if (c.error != -2) {
      Chunk* chunk = list.FindChunk(MakeTag("KVPL"));
      EXPECT_EQ(chunk ? chunk->chunkError : -1, c.error);
    }
    auto fresh = MakeLocation(640, 480);
    fresh->juliaX.Parse("0.125");
    EXPECT_EQ(FrameText(*location), FrameText(*fresh));
  }
  // The controls: a sound version 1 chunk and a frame at the edge of the range.
  auto location = MakeLocation(640, 480);
  EXPECT_EQ(ReadList(numbers(1, 16, {"-2", "1", "2", "1", "2", "-1", "0.5", "0.5"}), *location),
            Chunk::kNoError);
  EXPECT_NEAR(location->upperLeftY.ToDouble(), 1, 1e-12);
  EXPECT_EQ(location->juliaX.ToDouble(), 0.5);
  EXPECT_EQ(ReadList(numbers(2, 24, {"99999990", "0", "99999990", "1", "0", "0"}), *location),
            Chunk::kNoError);
  EXPECT_NEAR(location->upperLeftX.ToDouble(), 99999990 - 4.0 / 3, 1e-6);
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

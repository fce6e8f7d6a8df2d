// The location chunk "KVPL" of documents and the older location files.
//
// Chunk version 2 (written): int32 version, int32 n (16..960), then the
// centre, the top-edge midpoint and the Julia seed (x then y each), every
// number n big-endian bytes standing for S * 2^(35 - 8n). Version 1 (read
// only): int32 version, int32 m (2..16), then UL, UR, BR and the seed, eight
// numbers of m bytes in the same encoding.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/FractalLocation.h"
#include "framework/ChunkList.h"
#include "framework/StreamIOFile.h"
#include "platform/AsciiCase.h"

namespace engine {

using framework::Chunk;
using framework::MakeTag;
using framework::StreamIOFile;

namespace {

constexpr uint32_t kLocationTag = MakeTag("KVPL");
constexpr int kChunkVersion = 2;
constexpr int kMinChunkBytes = 16;
constexpr int kMaxChunkBytes = 960;
// What a reader accepts: version 2 counts of 8 up, version 1 counts of 2..16.
constexpr int kMinReadBytes = 8;
constexpr int kMinOldBytes = 2;
constexpr int kMaxOldBytes = 16;

// A legacy text value line longer than this makes the file corrupt.
constexpr std::size_t kMaxValueLine = 4000;
// The binary form's block must start within this many bytes of the file.
constexpr int kBinaryScanBytes = 4000;
constexpr int kMaxBinaryNumberBytes = 200;

void WriteInt32(Chunk& chunk, int32_t value) {
  const auto word = uint32_t(value);
  const unsigned char bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16),
                                  uint8_t(word >> 24)};
  chunk.Write(bytes, 4);
}

// The n bytes of a chunk number as ReadBytes reads them back: bits 31..24 of
// the top word first, then on down. Positions below word 0 are written as 0
// (the reader drops them), never read from outside the number.
void EncodeChunkNumber(const FixedNumber& number, int n, unsigned char* out) {
  constexpr int kFirstByte = 8 * (FixedNumber::kMaxWords - 1) + 3;
  const auto* bytes = reinterpret_cast<const unsigned char*>(number.words);
  for (int k = 0; k < n; ++k) out[k] = k <= kFirstByte ? bytes[kFirstByte - k] : 0;
}

bool CorruptFile(FractalLocation& location) {
  location.SetDefault();
  return false;
}

// The binary form: somewhere in the first 4000 bytes "KVPL", four bytes of
// anything, a big-endian 16-bit m and four numbers of 2m bytes: x minimum,
// x maximum, y maximum, y minimum. Only the first tag found counts.
bool LoadBinaryLocation(AbstractFile& file, FractalLocation& location) {
  unsigned char data[kBinaryScanBytes];
  if (!file.Seek(0, AbstractFile::kFromStart)) return CorruptFile(location);
  const auto got = long(file.ReadSome(data, sizeof(data)));
  if (got == 0) return CorruptFile(location);
  const std::string_view scanned(reinterpret_cast<const char*>(data), std::size_t(got));
  const std::size_t found = scanned.find("KVPL");
  if (found == std::string_view::npos) return CorruptFile(location);
  const long tag = long(found);
  // The whole record, its size field included, must lie within what was read.
  if (tag + 10 > got) return CorruptFile(location);
  const int n = 2 * (data[tag + 8] << 8 | data[tag + 9]);
  if (n < 1 || n > kMaxBinaryNumberBytes || tag + 10 + 4 * n > got) {
    return CorruptFile(location);
  }
  const unsigned char* numbers = data + tag + 10;
  location.upperLeftX.LoadBigEndian(numbers, n);
  location.upperLeftY.LoadBigEndian(numbers + 2 * n, n);
  location.upperRightX.LoadBigEndian(numbers + n, n);
  location.upperRightY.LoadBigEndian(numbers + 2 * n, n);
  location.bottomRightX.LoadBigEndian(numbers + n, n);
  location.bottomRightY.LoadBigEndian(numbers + 3 * n, n);
  location.ComputeSteps();
  location.FindSymmetryLines();
  return true;
}

}  // namespace

void FractalLocation::WriteChunk(ChunkList& list) const {
  Chunk* chunk = list.AddChunk(kLocationTag);
  if (!chunk) return;
  WriteInt32(*chunk, kChunkVersion);
  // About 150 fraction bits beyond the pixel precision.
  const int n = std::clamp((precisionBits + 90) / 8 + 12, kMinChunkBytes, kMaxChunkBytes);
  LocationUndoStep state;
  CaptureState(state);
  WriteInt32(*chunk, n);
  unsigned char bytes[kMaxChunkBytes];
  for (const FixedNumber* number : {&state.centreX, &state.centreY, &state.topMidX, &state.topMidY,
                                    &state.juliaX, &state.juliaY}) {
    EncodeChunkNumber(*number, n, bytes);
    chunk->Write(bytes, n);
  }
}

bool FractalLocation::ReadChunk(ChunkList& list) {
  // A damaged chunk changes nothing but the frame, which becomes the default.
  const FixedNumber seedX = juliaX, seedY = juliaY;
  const auto damaged = [&] {
    SetDefault();
    juliaX = seedX;
    juliaY = seedY;
    return false;
  };
  Chunk* chunk = list.valid ? list.FindChunk(kLocationTag) : nullptr;
  if (!chunk) return damaged();
  int version = 0;
  chunk->ReadInt(&version, 1, kChunkVersion);
  if (version == kChunkVersion) {
    int n = 0;
    chunk->ReadInt(&n, kMinReadBytes, kMaxChunkBytes);
    LocationUndoStep state;
    for (FixedNumber* number : {&state.centreX, &state.centreY, &state.topMidX, &state.topMidY,
                                &state.juliaX, &state.juliaY}) {
      number->ReadBytes(*chunk, n);
    }
    if (chunk->chunkError != Chunk::kNoError) return damaged();
    ApplyState(state);
  } else {
    int m = 0;
    chunk->ReadInt(&m, kMinOldBytes, kMaxOldBytes);
    FixedNumber numbers[8];
    for (FixedNumber& number : numbers) number.ReadBytes(*chunk, m);
    if (chunk->chunkError != Chunk::kNoError) return damaged();
    FixedNumber* targets[] = {&upperLeftX,   &upperLeftY,   &upperRightX, &upperRightY,
                              &bottomRightX, &bottomRightY, &juliaX,      &juliaY};
    for (int k = 0; k < 8; ++k) *targets[k] = numbers[k];
    ComputeSteps();
    FindSymmetryLines();
  }
  // A frame no number can hold says nothing about where the picture was.
  return IsUsable() ? true : damaged();
}

bool FractalLocation::LoadLocationFile(const char* path) {
  StreamIOFile file(path, AbstractFile::kModeRead);
  if (file.error) return false;
  // The text form: each key, three separator bytes of any content, the value
  // as decimal text up to a carriage return, and one more byte.
  static constexpr std::string_view kKeys[] = {"UpperLeftX",  "UpperLeftY",   "UpperRightX",
                                               "UpperRightY", "BottomRightX", "BottomRightY",
                                               "JuliaX",      "JuliaY"};
  FixedNumber* const targets[] = {&upperLeftX,   &upperLeftY,   &upperRightX, &upperRightY,
                                  &bottomRightX, &bottomRightY, &juliaX,      &juliaY};
  bool readFailed = false;
  for (std::size_t k = 0; k < std::size(kKeys); ++k) {
    const std::string_view key = kKeys[k];
    char head[16];
    bool matched = false;
    if (!readFailed) {
      readFailed = !file.Read(head, key.size() + 3);
      matched = !readFailed && platform::EqualsIgnoreAsciiCase({head, key.size()}, key);
    }
    if (!matched) {
      if (k == 0 && !readFailed) return LoadBinaryLocation(file, *this);
      return CorruptFile(*this);
    }
    std::string value;
    char c = 0;
    for (;;) {
      if (!file.Read(&c, 1)) {
        readFailed = true;
        break;
      }
      if (c == '\r') {
        readFailed = !file.Read(&c, 1);
        break;
      }
      if (value.size() == kMaxValueLine) return CorruptFile(*this);
      value += c;
    }
    // A value that does not parse would leave a silently wrong frame.
    if (targets[k]->Parse(value) != FixedNumber::kParseOk) return CorruptFile(*this);
  }
  ComputeSteps();
  FindSymmetryLines();
  return true;
}

}  // namespace engine

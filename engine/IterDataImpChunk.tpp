// The "ITRS" chunk of IterDataImp<T>: the grid's settings, its colour
// mapping, the pass reached and, when asked for, every row of cells;
// included by IterDataImp.cpp only.

#include <climits>
#include <cstring>
#include <limits>

#include "engine/IterationRows.h"
#include "engine/Notifier.h"
#include "framework/ChunkList.h"

namespace engine {

namespace chunk_detail {

inline constexpr int kVersion = 3;
inline constexpr int kReservedWords = 17;
inline constexpr char kCorruptMessage[] = "Iteration data was corrupt!";

inline void SetBadValue(framework::Chunk* chunk) {
  if (chunk->chunkError == framework::Chunk::kNoError) {
    chunk->chunkError = framework::Chunk::kBadValue;
  }
}

inline bool WriteInt(framework::Chunk* chunk, int32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(uint32_t(value) >> (8 * i));
  return chunk->Write(bytes, 4);
}

inline bool WriteByte(framework::Chunk* chunk, bool value) {
  const uint8_t byte = value ? 1 : 0;
  return chunk->Write(&byte, 1);
}

inline bool WriteDouble(framework::Chunk* chunk, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(bits >> (8 * i));
  return chunk->Write(bytes, 8);
}

// A double in min..max, else min and a bad value. Written so that NaN and
// the infinities fail too. A short read keeps the value given.
inline void ReadDouble(framework::Chunk* chunk, double* value, double min, double max) {
  uint8_t bytes[8];
  if (chunk->Read(bytes, 8)) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
    std::memcpy(value, &bits, 8);
  }
  if (!(*value >= min && *value <= max)) {
    *value = min;
    SetBadValue(chunk);
  }
}

}  // namespace chunk_detail

template <class T>
bool IterDataImp<T>::WriteRows(framework::Chunk* chunk) {
  for (int y = 0; y < height_; ++y) {
    const T* row = cells_.get() + size_t(y) * size_t(width_);
    const bool written =
        sizeof(T) == 2 ? WriteIterationRow16(reinterpret_cast<const int16_t*>(row), width_, chunk)
                       : WriteIterationRow32(reinterpret_cast<const int32_t*>(row), width_, chunk);
    if (!written) return false;
  }
  return true;
}

template <class T>
bool IterDataImp<T>::ReadRows(framework::Chunk* chunk, int coding) {
  for (int y = 0; y < height_; ++y) {
    T* row = cells_.get() + size_t(y) * size_t(width_);
    bool good;
    if constexpr (sizeof(T) == 2) {
      auto* cells = reinterpret_cast<int16_t*>(row);
      good = coding == 0 ? ReadIterationRowOld16(cells, width_, chunk)
                         : ReadIterationRow16(cells, width_, chunk);
    } else {
      auto* cells = reinterpret_cast<int32_t*>(row);
      good = coding == 0 ? ReadIterationRowOld32(cells, width_, chunk)
                         : ReadIterationRow32(cells, width_, chunk);
    }
    if (!good) return false;
    if (coding == 2) {
      using U = std::make_unsigned_t<T>;
      for (int x = 0; x < width_; ++x) row[x] = T(U(U(row[x]) << 1));
    }
  }
  return true;
}

template <class T>
bool IterDataImp<T>::CellsWithinHighWaterCap() const {
  const int cap = highWaterCap_;
  const size_t n = size_t(width_) * size_t(height_);
  for (size_t i = 0; i < n; ++i) {
    const int v = ValueOf(cells_[i]);
    if (v < ~cap || v > cap) return false;
  }
  return true;
}

template <class T>
bool IterDataImp<T>::WriteChunk(framework::ChunkList* list, bool withData) {
  using namespace chunk_detail;
  framework::Chunk* chunk = list ? list->AddChunk(framework::MakeTag("ITRS")) : nullptr;
  if (!chunk) return false;
  const ColourMapParams& mapping = colours_->record;
  // A chunk without cells records no pass in progress: a reader would
  // expect the cells of that pass to follow.
  const bool carriesCells = withData && (saveIterationData_ || CurrentPassLevel() != -1) && cells_;
  const int level = carriesCells ? CurrentPassLevel() : -1;
  bool ok = WriteInt(chunk, kVersion) && WriteInt(chunk, effectiveLimit_) &&
            WriteByte(chunk, edges_) && WriteByte(chunk, guessing_) &&
            WriteByte(chunk, saveIterationData_ && withData) && WriteByte(chunk, virtualScreen_) &&
            WriteInt(chunk, virtualWidth_) && WriteInt(chunk, virtualHeight_) &&
            WriteInt(chunk, level) && WriteInt(chunk, xPassOffset_) &&
            WriteInt(chunk, yPassOffset_) && WriteInt(chunk, mapping.offset) &&
            WriteDouble(chunk, mapping.speed) && WriteDouble(chunk, mapping.acceleration) &&
            WriteInt(chunk, 0) && WriteInt(chunk, antialias_) &&
            WriteInt(chunk, mapping.interpolate ? 1 : 0);
  for (int i = 0; ok && i < kReservedWords; ++i) ok = WriteInt(chunk, 0);
  if (ok && carriesCells) {
    ok = WriteInt(chunk, width_) && WriteInt(chunk, height_) && WriteInt(chunk, highWaterCap_) &&
         WriteInt(chunk, 1) && WriteRows(chunk);
  }
  return ok && chunk->chunkError == framework::Chunk::kNoError;
}

template <class T>
void IterDataImp<T>::ReadChunk(framework::ChunkList* list) {
  using namespace chunk_detail;
  using framework::Chunk;
  MarkComplete();
  framework::Chunk* chunk =
      list && list->valid ? list->FindChunk(framework::MakeTag("ITRS")) : nullptr;
  if (!chunk) return;
  int version = 1;
  int maximum = 0;
  chunk->ReadInt(&version, 1, kVersion);
  chunk->ReadInt(&maximum, 0, kMaxIterationLimit);
  int storedLevel = -1;
  bool mappingApplied = false;
  bool saveData = false;

  ColourMapParams mapping = colours_->record;
  int interpolate = mapping.interpolate ? 1 : 0;
  int antialias = antialias_;
  const VirtualScreenState screenBefore = ScreenState();
  if (version >= 2) chunk->ReadBool(&edges_);
  if (version >= 3) {
    chunk->ReadBool(&guessing_);
    chunk->ReadBool(&saveData);
    saveIterationData_ = saveData;
    chunk->ReadBool(&virtualScreen_);
    chunk->ReadInt(&virtualWidth_, 15, 30000);
    chunk->ReadInt(&virtualHeight_, 15, 30000);
    chunk->ReadInt(&storedLevel, -1, kPassLevels - 1);
    chunk->ReadInt(&xPassOffset_, INT_MIN, INT_MAX);
    chunk->ReadInt(&yPassOffset_, INT_MIN, INT_MAX);
    // Only an offset's place on the coarsest (step-32) pass grid counts; a
    // file's full value would overflow the cell arithmetic done with it.
    xPassOffset_ &= 31;
    yPassOffset_ &= 31;
    chunk->ReadInt(&mapping.offset, 0, kMappedIndexCount - 1);
    ReadDouble(chunk, &mapping.speed, 0.1, 30.0);
    ReadDouble(chunk, &mapping.acceleration, 1.0, 10.0);
    int reserved = 0;
    chunk->ReadInt(&reserved, 0, 0);
    chunk->ReadInt(&antialias, 0, 4);
    if (antialias == 0) antialias = 1;
    chunk->ReadInt(&interpolate, 0, 1);
  }
  if (chunk->chunkError == Chunk::kNoError) {
    mapping.interpolate = interpolate != 0;
    if (!colours_->record.SameValues(mapping)) {
      ColourMapParams& record = colours_->record;
      record.offset = mapping.offset;
      record.acceleration = mapping.acceleration;
      record.speed = mapping.speed;
      record.interpolate = mapping.interpolate;
      record.Prepare();
    }
    RebuildColourTables();
    mappingApplied = true;
  }
  SetAntialias(antialias);
  FollowScreenState(screenBefore);
  if (version >= 3) {
    uint8_t reserved[kReservedWords * 4];
    chunk->Read(reserved, sizeof reserved);
  }

  // Set when data the chunk announces were cut short or damaged: their
  // cells are calculated, whatever pass the chunk says was reached.
  bool cellsMissing = false;
  if (saveData || storedLevel != -1) {
    // A grid has a cell at least: our own save of a grid without width or
    // height could not be read back.
    int width = 0, height = 0, storedCap = 0;
    chunk->ReadInt(&width, 1, 1000000);
    chunk->ReadInt(&height, 1, 1000000);
    chunk->ReadInt(&storedCap, 0, kMaxIterationLimit);
    cellsMissing = chunk->chunkError != Chunk::kNoError;
    // Rows the chunk cannot hold, whatever their coding (after the coding
    // word), are corrupt before anything is allocated for them.
    const uint64_t left =
        chunk->position + 4 <= chunk->size ? chunk->size - chunk->position - 4 : 0;
    const uint64_t rowBytes = uint64_t(std::max<int64_t>(MinRowBytes(width), 2));
    // A 16-bit grid whose limit already needs 32 bits has no size yet and
    // moves to 32 bits when the stored size is given to it; the 32-bit grid
    // then reads the chunk again (ReadIterationChunk).
    const bool widensWhenSized = !IsInt() && highWaterCap_ > kMaxShortCap;
    if (chunk->chunkError == Chunk::kNoError &&
        (IsInt() || storedCap <= kMaxShortCap || widensWhenSized)) {
      if (uint64_t(height) > left / rowBytes) {
        Notify(kCorruptMessage);
        cellsMissing = true;
      } else {
        highWaterCap_ = storedCap;
        Resize(width / antialias_, height / antialias_);
        SetMaxIterations(maximum, this);
        if (width_ == width && height_ == height && cells_ && states_) {
          SetMaxIterations(maximum, this);
          int coding = 0;
          chunk->ReadInt(&coding, 0, 2);
          const bool rowsGood = chunk->chunkError == Chunk::kNoError && ReadRows(chunk, coding);
          // The cells were stored under the stored cap; the colour tables
          // must cover every value they hold (bad rows keep what was
          // decoded), or the data is corrupt and cleared.
          highWaterCap_ = std::max(highWaterCap_, storedCap);
          const bool cellsGood = CellsWithinHighWaterCap();
          if (!cellsGood) ResetCells();
          if (!rowsGood || !cellsGood) {
            Notify(kCorruptMessage);
            cellsMissing = true;
          }
          RebuildColourTables();
        }
      }
    }
  }

  const int error = chunk->chunkError;
  if (error == Chunk::kNoError || (error == Chunk::kShortRead && mappingApplied)) {
    if (storedLevel != -1) {
      MarkPassesDone(storedLevel);
    } else if (cellsMissing) {
      // A complete picture cut short: the cells read stay, and the passes
      // from the first calculate the rest.
      ResetPasses(0);
    } else {
      MarkComplete();
      std::lock_guard lock(blockLock_);
      completedAtLimit_ = maximum;
    }
    return;
  }
  // A bad value: the program's settings instead, and a fresh calculation at
  // the depth the grid had (SetPrecision takes bits, 6 more than the steps).
  const int steps = precisionSteps_;
  const VirtualScreenState screenRead = ScreenState();
  LoadProjectSettings();
  virtualScreen_ = false;
  FollowScreenState(screenRead);
  SetPrecision(steps > 0 ? steps + 6 : 0, 0, false, true);
}

void ReadIterationChunk(framework::ChunkList* list, IterDataInterface* grid) {
  grid->MarkComplete();
  framework::Chunk* chunk =
      list && list->valid ? list->FindChunk(framework::MakeTag("ITRS")) : nullptr;
  if (!chunk) return;
  int version = 1;
  int maximum = 0;
  chunk->ReadInt(&version, 1, chunk_detail::kVersion);
  chunk->ReadInt(&maximum, 0, kMaxIterationLimit);
  IterDataBase* g = SetMaxIterations(maximum, grid);
  g->ReadChunk(list);
  IterDataHolder* holder = g->Holder();
  if (holder && holder->Current() != g) holder->Current()->ReadChunk(list);
}

}  // namespace engine

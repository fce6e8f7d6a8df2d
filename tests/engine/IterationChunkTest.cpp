// The "ITRS" chunk: its layout, round trips of whole grids over the three row
// codings (codings 0 and 2 coded by itrs_rows.py), old versions, cut chunks,
// bad values and hostile data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TestSettingsStore.h"
#include "engine/IterDataHolder.h"
#include "engine/IterDataImp.h"
#include "engine/IterationRows.h"
#include "engine/Notifier.h"
#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"
#include "framework/SettingsKeys.h"
#include "support/FixedTestSupport.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;
using framework::ChunkList;
using framework::MakeTag;
using framework::MemIOFile;

void PutInt(Bytes& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
void PutShort(Bytes& out, int16_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(uint8_t(uint16_t(v) >> (8 * i)));
}
void PutDouble(Bytes& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
}

// The fields of a version-3 chunk, laid out from the format independently of
// the writer.
struct Fields {
  int version = 3;
  int maximum = 400;
  int edges = 0, guessing = 1, saveData = 0, virtualScreen = 0;
  int virtualWidth = 1200, virtualHeight = 900;
  int level = 2, xOffset = 3, yOffset = 5;
  int offset = 17;
  double speed = 2.5, acceleration = 3.0;
  int reserved = 0, antialias = 1, interpolate = 1;

  Bytes Header() const {
    Bytes out;
    PutInt(out, version);
    PutInt(out, maximum);
    if (version < 2) return out;
    out.push_back(uint8_t(edges));
    if (version < 3) return out;
    for (const int b : {guessing, saveData, virtualScreen}) out.push_back(uint8_t(b));
    for (const int v : {virtualWidth, virtualHeight, level, xOffset, yOffset, offset})
      PutInt(out, v);
    PutDouble(out, speed);
    PutDouble(out, acceleration);
    for (const int v : {reserved, antialias, interpolate}) PutInt(out, v);
    for (int i = 0; i < 17; ++i) PutInt(out, 0);
    return out;
  }
};
constexpr size_t kHeaderSize = 132;

Bytes Document(const Bytes& body) {
  Bytes out = {'M', 'A', 'N', 'D', 0, 0, 0, 0, 'I', 'T', 'R', 'S'};
  PutInt(out, int32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes BodyOf(const Bytes& document) {
  return Bytes(document.begin() + 16, document.end());
}

Bytes Write(IterDataInterface* grid, bool withData) {
  MemIOFile out;
  ChunkList list(&out, MakeTag("MAND"), false);
  EXPECT_TRUE(grid->WriteChunk(&list, withData));
  EXPECT_TRUE(list.Write(MakeTag("MAND")));
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

struct RecordingNotifier : Notifier {
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

class IterationChunk : public ::testing::Test {
 protected:
  void SetUp() override { SetNotifier(&notifier_); }
  void TearDown() override { SetNotifier(nullptr); }

  // A fresh document's grid reading the chunk: no size yet, as a document
  // being opened has, unless one is given.
  IterDataBase* Read(const Bytes& document, int width = 0, int height = 0) {
    reader_.Create(400);
    if (width) reader_.Current()->Resize(width, height);
    MemIOFile in(document.data(), document.size());
    ChunkList list(&in, MakeTag("MAND"), true);
    ReadIterationChunk(&list, reader_.Current());
    return static_cast<IterDataBase*>(reader_.Current());
  }

  template <class T>
  static std::vector<T> CellsOf(IterDataBase* grid) {
    auto* g = dynamic_cast<IterDataImp<T>*>(grid);
    if (!g || !g->Cells()) return {};
    return std::vector<T>(g->Cells(), g->Cells() + size_t(g->Width()) * size_t(g->Height()));
  }

  // A sized grid of random cells under the cap: counts, guesses, inside
  // points and cells not calculated.
  template <class T>
  IterDataImp<T>* RandomGrid(int limit, int width, int height, uint32_t seed) {
    writer_.Create(400);
    writer_.Current()->Resize(width, height);
    auto* g = dynamic_cast<IterDataImp<T>*>(SetMaxIterations(limit, writer_.Current()));
    EXPECT_NE(g, nullptr);
    std::mt19937 random(seed);
    const int cap = g->Cap();
    for (int y = 0; y < height; ++y) {
      int v = 0;
      for (int x = 0; x < width; ++x) {
        switch (random() % 8) {
          case 0:
            v = int(random() % unsigned(cap));
            break;
          case 1:
            v = ~cap;
            break;
          case 2:
            v = -1;
            break;
          case 3:
            v = std::clamp(v + int(random() % 7) - 3, 0, cap - 1);
            break;
          default:
            break;  // runs
        }
        const T cell = v == -1 ? T(-1) : T(v * 2 + (v >= 0 && random() % 5 == 0 ? 1 : 0));
        g->SetRawCell(x, y, cell);
      }
    }
    ColourMapParams mapping;
    mapping.offset = 17;
    mapping.speed = 2.5;
    mapping.acceleration = 3.0;
    mapping.interpolate = true;
    g->SetColourMapping(mapping, nullptr);
    return g;
  }

  TestSettingsStore store_;
  IterDataHolder writer_;
  IterDataHolder reader_;
  RecordingNotifier notifier_;
};

TEST_F(IterationChunk, WriterLaysOutTheFields) {
  auto* g = RandomGrid<short>(400, 40, 30, 1);
  const Bytes body = BodyOf(Write(g, true));
  Fields f;
  f.level = g->CurrentPassLevel();
  f.xOffset = g->XPassOffset();
  f.yOffset = g->YPassOffset();
  ASSERT_GE(body.size(), kHeaderSize + 16);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + kHeaderSize), f.Header());
  Bytes data;
  for (const int v : {40, 30, 400, 1}) PutInt(data, v);
  EXPECT_EQ(Bytes(body.begin() + kHeaderSize, body.begin() + kHeaderSize + 16), data);
  // Without data only the fields are written.
  EXPECT_EQ(BodyOf(Write(g, false)).size(), kHeaderSize);
}

// Grids of both widths written and read back, and the same cells coded by
// the outside coder in codings 0 and 2.
TEST_F(IterationChunk, GridsRoundTripOverAllCodings) {
  for (const int limit : {400, 20000}) {
    SCOPED_TRACE(limit);
    const bool wide = limit > 16000;
    IterDataBase* g = wide ? static_cast<IterDataBase*>(RandomGrid<int>(limit, 37, 23, 2))
                           : static_cast<IterDataBase*>(RandomGrid<short>(limit, 37, 23, 2));
    const std::vector<int> cells = wide ? [&] {
      auto c = CellsOf<int>(g);
      return std::vector<int>(c.begin(), c.end());
    }()
                                        : [&] {
                                            auto c = CellsOf<short>(g);
                                            return std::vector<int>(c.begin(), c.end());
                                          }();
    const Bytes document = Write(g, true);
    const Bytes body = BodyOf(document);

    // Outside codings of the same rows.
    std::vector<std::string> requests;
    for (const int coding : {0, 2}) {
      for (int y = 0; y < 23; ++y) {
        std::string line = std::to_string(coding) + (wide ? " 4" : " 2");
        for (int x = 0; x < 37; ++x) line += " " + std::to_string(cells[size_t(y * 37 + x)]);
        requests.push_back(line);
      }
    }
    const std::vector<std::string> answers = fixedtest::AskOracle(ITRS_ROWS, requests);
    ASSERT_EQ(answers.size(), requests.size());

    for (const int coding : {1, 0, 2}) {
      SCOPED_TRACE(coding);
      Bytes chunk(body.begin(), body.begin() + kHeaderSize + 12);
      if (coding == 1) {
        chunk = body;
      } else {
        PutInt(chunk, coding);
        for (int y = 0; y < 23; ++y) {
          const std::string& hex = answers[size_t((coding == 0 ? 0 : 23) + y)];
          for (size_t i = 0; i < hex.size(); i += 2) {
            chunk.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
          }
        }
      }
      IterDataBase* r = Read(Document(chunk));
      std::vector<int> expected = cells;
      if (coding == 2) {
        for (int& c : expected) c = c == -1 ? -2 : (c & ~1);
      }
      std::vector<int> back;
      if (wide) {
        for (const int c : CellsOf<int>(r)) back.push_back(c);
      } else {
        for (const short c : CellsOf<short>(r)) back.push_back(c);
      }
      EXPECT_EQ(back, expected);
      EXPECT_EQ(r->IsInt(), wide);
      EXPECT_EQ(r->EffectiveLimit(), limit);
      EXPECT_EQ(r->CurrentPassLevel(), g->CurrentPassLevel());
      ColourMapParams mapping;
      r->GetColourMapping(&mapping);
      EXPECT_EQ(mapping.offset, 17);
      EXPECT_EQ(mapping.speed, 2.5);
      EXPECT_EQ(mapping.acceleration, 3.0);
      EXPECT_TRUE(mapping.interpolate);
      EXPECT_TRUE(notifier_.messages.empty());
    }
  }
}

TEST_F(IterationChunk, OlderVersionsAndCompleteGridsWithoutCells) {
  Fields v1;
  v1.version = 1;
  v1.maximum = 1234;
  IterDataBase* r = Read(Document(v1.Header()));
  EXPECT_EQ(r->EffectiveLimit(), 1234);
  EXPECT_TRUE(r->IsComplete());
  EXPECT_EQ(r->CompletedAtLimit(), 1234);
  EXPECT_FALSE(r->IsEdges());

  Fields v2 = v1;
  v2.version = 2;
  v2.edges = 1;
  EXPECT_TRUE(Read(Document(v2.Header()))->IsEdges());

  // A complete grid saved without SaveIterationData stores no cells and
  // reads back complete at its limit.
  Fields complete;
  complete.level = -1;
  complete.maximum = 600;
  r = Read(Document(complete.Header()));
  EXPECT_TRUE(r->IsComplete());
  EXPECT_EQ(r->CompletedAtLimit(), 600);
  EXPECT_TRUE(notifier_.messages.empty());
}

// Values the reader refuses send the grid back to the program's settings:
// the mapping is not taken and the picture starts again.
TEST_F(IterationChunk, BadValuesFallBackToTheSettings) {
  const struct {
    const char* name;
    void (*spoil)(Fields&);
  } cases[] = {
      {"slow speed", [](Fields& f) { f.speed = 0.05; }},
      {"NaN speed", [](Fields& f) { f.speed = std::numeric_limits<double>::quiet_NaN(); }},
      {"infinite speed", [](Fields& f) { f.speed = std::numeric_limits<double>::infinity(); }},
      {"NaN acceleration",
       [](Fields& f) { f.acceleration = -std::numeric_limits<double>::quiet_NaN(); }},
      {"acceleration 11", [](Fields& f) { f.acceleration = 11.0; }},
      {"offset 228", [](Fields& f) { f.offset = 228; }},
      {"version 4", [](Fields& f) { f.version = 4; }},
      {"level 6", [](Fields& f) { f.level = 6; }},
      {"reserved", [](Fields& f) { f.reserved = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fields f;
    f.virtualScreen = 1;
    c.spoil(f);
    IterDataBase* r = Read(Document(f.Header()));
    ColourMapParams mapping;
    r->GetColourMapping(&mapping);
    EXPECT_EQ(mapping.speed, 1.0);
    EXPECT_EQ(mapping.acceleration, 1.0);
    EXPECT_EQ(mapping.offset, 0);
    EXPECT_TRUE(std::isfinite(r->Colours().record.inverseSpeed));
    EXPECT_FALSE(r->VirtualScreen());
    EXPECT_FALSE(r->IsComplete());
  }
  // The control: the same chunk unspoilt is taken.
  Fields f;
  ColourMapParams mapping;
  Read(Document(f.Header()))->GetColourMapping(&mapping);
  EXPECT_EQ(mapping.speed, 2.5);
}

// The fallback re-derives the limit for the depth the grid had: 50 more
// counts for every precision bit above 6.
TEST_F(IterationChunk, FallbackKeepsTheLimitOfTheDepth) {
  reader_.Create(400);
  reader_.Current()->SetPrecision(20, 0, false, true);
  ASSERT_EQ(static_cast<IterDataBase*>(reader_.Current())->EffectiveLimit(), 400 + 14 * 50);
  Fields f;
  f.speed = 0.05;
  const Bytes document = Document(f.Header());
  MemIOFile in(document.data(), document.size());
  ChunkList list(&in, MakeTag("MAND"), true);
  ReadIterationChunk(&list, reader_.Current());
  EXPECT_EQ(static_cast<IterDataBase*>(reader_.Current())->EffectiveLimit(), 400 + 14 * 50);
}

// A chunk cut before its mapping falls back; one cut after it resumes at the
// stored pass with what it has. Rows cut short are corrupt; so is a height
// the bytes left cannot hold, which is refused before any row is read.
TEST_F(IterationChunk, CutChunks) {
  auto* g = RandomGrid<short>(400, 40, 30, 3);
  const Bytes body = BodyOf(Write(g, true));
  const int level = g->CurrentPassLevel();
  const std::vector<short> cells = CellsOf<short>(g);
  const struct {
    size_t cut;
    bool mappingRead;
    bool corrupt;
    size_t rowsKept;
  } cases[] = {{2, false, false, 0},
               {40, false, false, 0},
               {64, true, false, 0},
               {kHeaderSize + 6, true, false, 0},
               {kHeaderSize + 40, true, true, 0},
               {body.size() - 1, true, true, 29}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    notifier_.messages.clear();
    IterDataBase* r =
        Read(Document(Bytes(body.begin(), body.begin() + std::ptrdiff_t(c.cut))), 40, 30);
    ColourMapParams mapping;
    r->GetColourMapping(&mapping);
    EXPECT_EQ(mapping.speed, c.mappingRead ? 2.5 : 1.0);
    EXPECT_EQ(notifier_.messages.size(), c.corrupt ? 1u : 0u);
    if (!c.mappingRead) continue;
    EXPECT_EQ(r->CurrentPassLevel(), level);
    const std::vector<short> back = CellsOf<short>(r);
    ASSERT_EQ(back.size(), cells.size());
    const auto kept = std::ptrdiff_t(c.rowsKept * 40);
    EXPECT_TRUE(std::equal(cells.begin(), cells.begin() + kept, back.begin()));
  }
}

// A complete picture whose cells were cut short or damaged keeps the cells
// it has and calculates the rest: it is never complete with cells missing.
TEST_F(IterationChunk, CompletePictureCutShortCalculatesTheRest) {
  {
    auto key = framework::CreateSettingsKey("ProjectSettings");
    framework::WriteSettingBool(key.get(), "SaveIterationData", true);
  }
  auto* g = RandomGrid<short>(400, 40, 30, 5);
  g->MarkComplete();
  const Bytes body = BodyOf(Write(g, true));
  const std::vector<short> cells = CellsOf<short>(g);
  Bytes badRow = body;
  badRow[kHeaderSize + 16] = 0x1f;  // the first row opens with a run of 33 ...
  badRow[kHeaderSize + 17] = 0x9f;  // ... continued past the row's 40 cells
  const struct {
    const char* name;
    Bytes body;
    size_t rowsKept;
  } cases[] = {
      {"cut in the data's sizes", Bytes(body.begin(), body.begin() + kHeaderSize + 6), 0},
      {"cut before the rows", Bytes(body.begin(), body.begin() + kHeaderSize + 16), 0},
      {"cut in the last row", Bytes(body.begin(), body.end() - 1), 29},
      {"a bad first row", badRow, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IterDataBase* r = Read(Document(c.body), 40, 30);
    EXPECT_FALSE(r->IsComplete());
    EXPECT_EQ(r->CompletedAtLimit(), -1);
    EXPECT_EQ(r->CurrentPassLevel(), 3) << "the passes start from the first";
    const std::vector<short> back = CellsOf<short>(r);
    ASSERT_EQ(back.size(), cells.size());
    const auto kept = std::ptrdiff_t(c.rowsKept * 40);
    EXPECT_TRUE(std::equal(cells.begin(), cells.begin() + kept, back.begin()));
    EXPECT_EQ(std::count(back.begin() + kept + 40, back.end(), short(-1)),
              std::ptrdiff_t(back.size()) - kept - 40);
  }
  // The control: whole, the picture is complete at once.
  EXPECT_TRUE(Read(Document(body), 40, 30)->IsComplete());
}

// Data of no width or height is damage: the grid keeps its size and falls
// back to the program's settings, and what it then writes reads back whole.
TEST_F(IterationChunk, DataWithoutWidthOrHeightIsABadValue) {
  for (const auto& [width, height] : {std::pair{0, 30}, std::pair{40, 0}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    notifier_.messages.clear();
    Fields f;
    f.level = -1;
    f.saveData = 1;
    Bytes body = f.Header();
    for (const int v : {width, height, 400, 1}) PutInt(body, v);
    body.insert(body.end(), 64, 0);
    IterDataBase* r = Read(Document(body), 40, 30);
    EXPECT_EQ(r->Width(), 40);
    EXPECT_EQ(r->Height(), 30);
    EXPECT_FALSE(r->IsComplete());
    IterDataBase* again = Read(Write(r, true), 40, 30);
    EXPECT_EQ(again->Width(), 40);
    EXPECT_TRUE(notifier_.messages.empty());
  }
}

// The chunk's virtual screen is taken with the size it gives the grid, with
// or without cells to read.
TEST_F(IterationChunk, VirtualScreenComesWithItsSize) {
  Fields f;
  f.level = -1;
  f.virtualScreen = 1;
  f.virtualWidth = 60;
  f.virtualHeight = 45;
  IterDataBase* r = Read(Document(f.Header()), 40, 30);
  EXPECT_TRUE(r->VirtualScreen());
  EXPECT_EQ(r->Width(), 60);
  EXPECT_EQ(r->Height(), 45);
  EXPECT_TRUE(r->IsComplete());

  // A bad value takes the flag back with its size.
  f.speed = 0.05;
  r = Read(Document(f.Header()), 40, 30);
  EXPECT_FALSE(r->VirtualScreen());
  EXPECT_EQ(r->Width(), 40);
  EXPECT_EQ(r->Height(), 30);
}

// Data that would make painting read outside the colour tables, or that
// claims more rows than the chunk can hold, is corrupt.
TEST_F(IterationChunk, HostileCellsAndHeights) {
  const struct {
    const char* name;
    int maximum;
    int storedCap;
    int cell;
  } cells[] = {{"count beyond a 32-bit grid's cap", 16001, 16200, 2 * 1000000},
               {"inside code below a 32-bit grid's cap", 16001, 16200, 2 * -2000000},
               {"count beyond a 16-bit grid's cap", 400, 400, 2 * 5000},
               {"inside code below a 16-bit grid's cap", 400, 400, 2 * -9000}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.name);
    notifier_.messages.clear();
    Fields f;
    f.maximum = c.maximum;
    f.level = -1;
    f.saveData = 1;
    Bytes body = f.Header();
    for (const int v : {8, 4, c.storedCap, 1}) PutInt(body, v);
    const bool wide = c.maximum > 16000;
    for (int y = 0; y < 4; ++y) {
      body.push_back(0x46);  // 7 literal cells
      for (int x = 0; x < 7; ++x) {
        const int cell = x == 0 ? 20 : x == 3 && y == 2 ? c.cell : -1;
        for (int i = 0; i < (wide ? 4 : 2); ++i) body.push_back(uint8_t(uint32_t(cell) >> (8 * i)));
      }
      body.push_back(0x60);  // one more cell: previous + 0
      body.push_back(0);
    }
    IterDataBase* r = Read(Document(body));
    EXPECT_EQ(notifier_.messages, std::vector<std::string>{"Iteration data was corrupt!"});
    EXPECT_EQ(r->IsInt(), wide);
    std::vector<int> back;
    if (wide) {
      for (const int v : CellsOf<int>(r)) back.push_back(v);
    } else {
      for (const short v : CellsOf<short>(r)) back.push_back(v);
    }
    EXPECT_EQ(back, std::vector<int>(32, -1));
  }

  // A hostile cell in a row decoded before a bad row is caught as well.
  {
    notifier_.messages.clear();
    Fields f;
    f.maximum = 16001;
    f.level = -1;
    f.saveData = 1;
    Bytes body = f.Header();
    for (const int v : {2, 2, 16200, 1}) PutInt(body, v);
    body.push_back(0x41);  // 2 literal cells, the second far beyond the cap
    PutInt(body, 40);
    PutInt(body, 2 * 1000000);
    body.push_back(0x03);  // a run of 5 in a row of 2
    PutInt(body, 40);
    IterDataBase* r = Read(Document(body));
    EXPECT_EQ(notifier_.messages, std::vector<std::string>{"Iteration data was corrupt!"});
    EXPECT_EQ(CellsOf<int>(r), std::vector<int>(4, -1));
  }

  // More rows, or rows of more cells, than the bytes can hold whatever
  // their coding: refused before the grid is sized.
  const struct { int width, height; } sizes[] = {{1000, 1000000}, {1000000, 100}, {524290, 40}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
    notifier_.messages.clear();
    Fields f;
    f.saveData = 1;
    Bytes body = f.Header();
    for (const int v : {size.width, size.height, 400, 1}) PutInt(body, v);
    body.insert(body.end(), 150, 0x20);
    IterDataBase* r = Read(Document(body));
    EXPECT_EQ(notifier_.messages, std::vector<std::string>{"Iteration data was corrupt!"});
    EXPECT_EQ(r->Width(), 0);
    EXPECT_EQ(r->Height(), 0);
  }
}

// The pass offsets are taken whatever their size; only their place on the
// coarsest pass grid counts, and no later use may overflow on them.
TEST_F(IterationChunk, PassOffsetsOfAnySize) {
  Fields f;
  f.level = 2;
  f.xOffset = std::numeric_limits<int32_t>::min() + 1;  // 1 modulo 32
  f.yOffset = std::numeric_limits<int32_t>::max();      // 31 modulo 32
  Bytes body = f.Header();
  for (const int v : {8, 8, 400, 1}) PutInt(body, v);
  for (int y = 0; y < 8; ++y) {
    body.push_back(0x47);  // 8 literal cells: -1 but for a 77 at (1, 3)
    for (int x = 0; x < 8; ++x) PutShort(body, x == 1 && y == 3 ? 2 * 77 : -1);
  }
  IterDataBase* r = Read(Document(body), 8, 8);
  ASSERT_EQ(CellsOf<short>(r).size(), 64u);
  EXPECT_EQ(r->CurrentPassLevel(), 2);
  // Cell (2, 4) shows its step-4 cell, (1, 3) for offsets 1 and 3 modulo 4.
  EXPECT_EQ(r->CellValue(2, 4), 77);
  EXPECT_EQ(r->CellValue(0, 4), -1);
  r->Guess({0, 0, 8, 8}, 2);
  EXPECT_EQ(CellsOf<short>(r)[3 * 8 + 1], 2 * 77);
  r->Scroll(-1, 1, 0);
  r->ZoomReuse(4, 4, 4, 4, 2.0);
  // Both offsets were 0 modulo 32 after the scroll: (2 x 0 - 4) and 31.
  EXPECT_EQ(r->XPassOffset() & 31, 28);
  EXPECT_EQ(r->YPassOffset() & 31, 28);
}

// A 16-bit grid cannot take counts above 16000: such data are skipped
// without a word and the calculation starts from the stored pass.
TEST_F(IterationChunk, SixteenBitGridSkipsWideData) {
  Fields f;
  f.maximum = 400;
  f.level = 1;
  Bytes body = f.Header();
  for (const int v : {4, 2, 16200, 1}) PutInt(body, v);
  for (int y = 0; y < 2; ++y) {
    body.push_back(0x02);  // a run of 4 of raw 7
    PutInt(body, 7);
  }
  IterDataBase* r = Read(Document(body), 4, 2);
  EXPECT_TRUE(notifier_.messages.empty());
  EXPECT_FALSE(r->IsInt());
  EXPECT_EQ(r->CurrentPassLevel(), 1);
  EXPECT_TRUE(CellsOf<short>(r).empty() ||
              CellsOf<short>(r) == std::vector<short>(CellsOf<short>(r).size(), -1));
}

}  // namespace
}  // namespace engine

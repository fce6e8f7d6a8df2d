// Writing and reading every row of a 1920 x 1080 grid in the chunk's row
// coding, beside zlib compressing and uncompressing the same raw cells.
// Throughput counts the raw cell bytes; "stored" is the coded size.
#include <zlib.h>

#include <vector>

#include "BenchGrid.h"
#include "engine/IterationRows.h"
#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"
#include "support/PeerComparison.h"

namespace {

using namespace engine;

// Measures the row coding and zlib in both directions on one shared grid, built on first use and
// never changed. Writing codes the rows one after another into a memory file; reading decodes them
// in the same order from a chunk filled beforehand, then checks the result against the source. The
// zlib benchmarks treat the whole grid as a single block.
const std::vector<int16_t>& Cells() {
  static const std::vector<int16_t> cells = benchgrid::DefaultViewCells();
  return cells;
}

// 1920 x 1080 cells of 2 bytes make 4147200 bytes; all four benchmarks report throughput from this
// figure, so their rates compare directly.
int64_t RawBytes() {
  return int64_t(Cells().size() * sizeof(int16_t));
}

// Codes the grid once, outside any timing, and copies the bytes out because the memory file's
// buffer belongs to a local object.
std::vector<uint8_t> CodedRows() {
  framework::MemIOFile out;
  for (int y = 0; y < benchgrid::kHeight; ++y) {
    WriteIterationRow16(Cells().data() + size_t(y) * benchgrid::kWidth, benchgrid::kWidth, &out);
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

void WriteRows(benchmark::State& state) {
  int64_t stored = 0;
  for (auto _ : state) {
    // A new file per iteration starts empty, so the cost of growing its buffer is timed too.
    framework::MemIOFile out;
    for (int y = 0; y < benchgrid::kHeight; ++y) {
      WriteIterationRow16(Cells().data() + size_t(y) * benchgrid::kWidth, benchgrid::kWidth, &out);
    }
    stored = out.GetSize();
    benchmark::DoNotOptimize(out.GetBuffer());
  }
  state.SetBytesProcessed(state.iterations() * RawBytes());
  state.counters["stored"] = double(stored);
}

void ReadRows(benchmark::State& state) {
  const std::vector<uint8_t> coded = CodedRows();
  framework::Chunk chunk(framework::MakeTag("ITRS"));
  chunk.Write(coded.data(), coded.size());
  // Ends the chunk at the last byte written, so its size covers just the coded rows.
  chunk.size = chunk.position;
  std::vector<int16_t> cells(Cells().size());
  for (auto _ : state) {
    // Rewinds to the first row; each read then continues where the previous row ended.
    chunk.position = 0;
    for (int y = 0; y < benchgrid::kHeight; ++y) {
      ReadIterationRow16(cells.data() + size_t(y) * benchgrid::kWidth, benchgrid::kWidth, &chunk);
    }
    benchmark::ClobberMemory();
  }
  // Checked after the loop, so the comparison costs no measured time.
  if (cells != Cells()) state.SkipWithError("rows did not read back");
  state.SetBytesProcessed(state.iterations() * RawBytes());
  state.counters["stored"] = double(coded.size());
}

void ZlibCompress(benchmark::State& state) {
  std::vector<uint8_t> out(compressBound(uLong(RawBytes())));
  uLongf stored = 0;
  for (auto _ : state) {
    // compress2 takes the room available in this variable and replaces it with the compressed
    // length, so the full capacity is restored before each call.
    stored = uLongf(out.size());
    compress2(out.data(), &stored, reinterpret_cast<const Bytef*>(Cells().data()),
              uLong(RawBytes()), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * RawBytes());
  state.counters["stored"] = double(stored);
}

void ZlibUncompress(benchmark::State& state) {
  std::vector<uint8_t> packed(compressBound(uLong(RawBytes())));
  uLongf stored = uLongf(packed.size());
  compress2(packed.data(), &stored, reinterpret_cast<const Bytef*>(Cells().data()),
            uLong(RawBytes()), Z_DEFAULT_COMPRESSION);
  std::vector<int16_t> cells(Cells().size());
  for (auto _ : state) {
    // Also room on entry and result length on return, hence set anew each time.
    uLongf length = uLongf(RawBytes());
    uncompress(reinterpret_cast<Bytef*>(cells.data()), &length, packed.data(), stored);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * RawBytes());
  state.counters["stored"] = double(stored);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Add("zlib_compress/1920x1080", ZlibCompress);
  bench::Add("WriteRows/1920x1080", WriteRows);
  bench::Add("zlib_uncompress/1920x1080", ZlibUncompress);
  bench::Add("ReadRows/1920x1080", ReadRows);
  // Writing is set against compressing and reading against uncompressing.
  bench::PeerRatioReporter reporter(
      {{"WriteRows", "zlib_compress"}, {"ReadRows", "zlib_uncompress"}}, "vs_zlib");
  return bench::RunComparison(argc, argv, reporter);
}

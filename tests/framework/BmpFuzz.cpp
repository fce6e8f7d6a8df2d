// Fuzz entry point for the BMP reader: any bytes must read without a fault or
// a large allocation, and a picture that reads must write back, in every
// form, to bytes that read as the same picture and block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BitmapTestSupport.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "framework/MemIOFile.h"

using namespace framework;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemIOFile in(data, size);
  Bitmap bitmap;
  std::vector<uint8_t> block;
  const bool read = ReadBmpStream(&in, &bitmap, &block);

  // Headers and block alone never need more than the file holds.
  MemIOFile again(data, size);
  std::vector<uint8_t> blockOnly;
  if (ReadBmpStream(&again, nullptr, &blockOnly)) Check(blockOnly.size() <= size);
  if (!read) return 0;

  Check(bitmap.IsValid() && block.size() <= size);
  Check(uint64_t(bitmap.width) * uint64_t(bitmap.height) * uint64_t(bitmap.bytesPerPixel) <=
        kMaxBmpPixelBytes);
  Check(blockOnly == block);
  if (uint64_t(bitmap.width) * uint64_t(bitmap.height) > 1 << 20) return 0;  // keep runs quick
  for (const int type : {kBmpUncompressed, kBmpRunLength}) {
    MemIOFile out;
    Check(WriteBmpStream(&out, &bitmap, block.data(), block.size(), type));
    MemIOFile back(out.GetBuffer(), uint64_t(out.GetSize()));
    Bitmap copy;
    std::vector<uint8_t> copyBlock;
    Check(ReadBmpStream(&back, &copy, &copyBlock));
    Check(copyBlock == block && SamePixels(bitmap, copy));
  }
  return 0;
}

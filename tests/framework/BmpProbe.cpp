// Writes and reads BMP files with the program's own code for the cross-check
// against outside readers and writers (bmp_outside_readers.py).
//
//   bmp_probe write <raw> <bmp> <width> <height> <bytesPerPixel> <how> <blockLength>
//   bmp_probe read <bmp> <raw>
//
// how: "file" (SaveBmpFile), "rle" (SaveBmpFile, compressed), "saver" and
// "saver-rle" (BMPSaver). The block is blockLength bytes, byte i = i * 7 + 3.
// Raw pixels: for 8-bit images the 1024-byte colour table (blue, green, red,
// 0) then one index per pixel; otherwise bytesPerPixel bytes per pixel; rows
// top first, without padding. "read" writes "<width> <height> <bytesPerPixel>
// <blockLength>\n", the block, then the raw pixels.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/BitmapSaver.h"
#include "framework/BmpFile.h"

using namespace framework;

namespace {

int Fail(const char* message) {
  std::fprintf(stderr, "bmp_probe: %s\n", message);
  return 2;
}

int Write(char** argv) {
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<uint8_t> raw(std::istreambuf_iterator<char>(in), {});
  const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
  const int bytesPerPixel = std::atoi(argv[6]);
  const std::string how = argv[7];
  std::vector<uint8_t> block(size_t(std::atoi(argv[8])));
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7 + 3);
  const size_t tableBytes = bytesPerPixel == 1 ? 1024 : 0;
  if (raw.size() != tableBytes + size_t(width * height * bytesPerPixel)) {
    return Fail("raw size does not match");
  }
  Bitmap bitmap;
  if (!bitmap.Create(width, height, bytesPerPixel)) return Fail("cannot create the bitmap");
  const auto* table = reinterpret_cast<const ColourTableEntry*>(raw.data());
  if (bytesPerPixel == 1) bitmap.SetColourTable(table, 256);
  const size_t rowBytes = size_t(width * bytesPerPixel);
  for (int y = 0; y < height; ++y) {
    std::memcpy(bitmap.GetRow(y), raw.data() + tableBytes + size_t(y) * rowBytes, rowBytes);
  }
  if (how == "file" || how == "rle") {
    return SaveBmpFile(argv[3], &bitmap, block.data(), block.size(), how == "rle")
               ? 0
               : Fail("SaveBmpFile failed");
  }
  BMPSaver saver;
  saver.SetSize(width, height, bytesPerPixel);
  if (bytesPerPixel == 1) saver.SetColourTable(table, 256);
  if (!saver.Open(argv[3], block.data(), block.size(), how == "saver-rle")) {
    return Fail("BMPSaver::Open failed");
  }
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* pixel = bitmap.GetPixelAddress(x, y);
      const bool ok = bytesPerPixel == 1 ? saver.PutIndex(pixel[0])
                                         : saver.PutRGB(pixel[0], pixel[1], pixel[2]);
      if (!ok) return Fail("BMPSaver failed");
    }
  }
  return 0;
}

int Read(char** argv) {
  Bitmap bitmap;
  std::vector<uint8_t> block;
  if (!LoadBmpFile(argv[2], &bitmap, &block)) return Fail("LoadBmpFile failed");
  std::ofstream out(argv[3], std::ios::binary);
  out << bitmap.width << ' ' << bitmap.height << ' ' << bitmap.bytesPerPixel << ' ' << block.size()
      << '\n';
  out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
  if (bitmap.bytesPerPixel == 1) {
    out.write(reinterpret_cast<const char*>(bitmap.GetColourTable()), 1024);
  }
  for (int y = 0; y < bitmap.height; ++y) {
    out.write(reinterpret_cast<const char*>(bitmap.GetRow(y)),
              std::streamsize(bitmap.width * bitmap.bytesPerPixel));
  }
  return out ? 0 : Fail("cannot write the output");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 9 && std::strcmp(argv[1], "write") == 0) return Write(argv);
  if (argc == 4 && std::strcmp(argv[1], "read") == 0) return Read(argv);
  return Fail("usage: bmp_probe write <raw> <bmp> <w> <h> <bpp> <how> <block> | read <bmp> <raw>");
}

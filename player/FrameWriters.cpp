#include "player/FrameWriters.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "framework/BmpFile.h"
#include "platform/FileSystem.h"

namespace player {

bool SaveBmpFile(const std::string& path, framework::AbstractBitmap& bitmap, bool replace,
                 int* systemError) {
  return framework::SaveBmpFile(path.c_str(), &bitmap, nullptr, 0, true, systemError, !replace);
}

namespace {

// libpng's part of WritePngFile, kept free of objects with destructors: a
// libpng error jumps back into it past whatever the writing had begun.
bool WritePngRows(std::FILE* file, framework::AbstractBitmap& bitmap, uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(bitmap.width), png_uint_32(bitmap.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int step = bitmap.bytesPerPixel;
  for (int y = 0; y < bitmap.height; ++y) {
    const uint8_t* in = bitmap.GetRow(y);
    uint8_t* out = row;
    for (int x = 0; x < bitmap.width; ++x, in += step, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// WritePngFile, *error the system's error number of a failure (0 when the
// system gave none).
bool WritePng(const std::string& path, framework::AbstractBitmap& bitmap, bool replace,
              int* error) {
  if (!bitmap.IsValid() || (bitmap.bytesPerPixel != 3 && bitmap.bytesPerPixel != 4)) return false;
  const std::string part = path + ".part";
  // The partial file is made new, never opened through a link or over a
  // file; one an earlier export left goes only where files may be replaced
  // (a link goes as a link).
  const platform::EntryKind left = platform::EntryAt(part);
  if (replace && (left == platform::EntryKind::kRegularFile || left == platform::EntryKind::kLink))
    std::remove(part.c_str());
  std::FILE* file = platform::CreateNewFile(part);
  if (!file) {
    *error = errno;
    return false;
  }
  std::vector<uint8_t> row(size_t(bitmap.width) * 3);
  errno = 0;
  const bool written = WritePngRows(file, bitmap, row.data());
  if (!written) *error = errno;
  // A full disk may show only when the last buffer goes out.
  const bool closed = std::fclose(file) == 0;
  if (!closed && written) *error = errno;
  if (!written || !closed) return false;
  if (platform::MoveFileInPlace(part, path, !replace)) return true;
  *error = errno;
  std::remove(part.c_str());
  return false;
}

}  // namespace

bool WritePngFile(const std::string& path, framework::AbstractBitmap& bitmap, bool replace,
                  int* systemError) {
  int error = 0;
  const bool written = WritePng(path, bitmap, replace, &error);
  if (systemError) *systemError = written ? 0 : error;
  return written;
}

}  // namespace player

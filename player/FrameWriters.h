// The frame export's single-picture files: each frame as a BMP file (8-bit
// frames run-length coded, true colour as it is) or as a PNG file (8-bit RGB,
// not interlaced, libpng's default compression and filters).
//
// Neither leaves a frame half written under its name: the bytes go to the
// side and the file is put in place once complete. A BMP that fails leaves
// nothing behind; a PNG that fails leaves what it wrote as "<path>.part", so
// the user sees how far it got. With replace false a file already at path,
// or at "<path>.part", stays, and the write fails; with replace true a
// "<path>.part" left there is removed, never written through.
#pragma once

#include <string>

#include "framework/AbstractBitmap.h"

namespace player {

// A failed write gives *systemError the system's error number (errno) of the
// failure, 0 where the system gave none.
bool SaveBmpFile(const std::string& path, framework::AbstractBitmap& bitmap, bool replace,
                 int* systemError = nullptr);

// Frames of 3 or 4 bytes a pixel (blue, green, red in memory); false for
// 8-bit frames.
bool WritePngFile(const std::string& path, framework::AbstractBitmap& bitmap, bool replace,
                  int* systemError = nullptr);

}  // namespace player

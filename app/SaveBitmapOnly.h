// The picture alone, without the document around it: onto the clipboard, into
// a BMP file of the user's choice ("Save &Bitmap Only..."), or as the
// desktop's wallpaper ("Save As &Wallpaper"). The calculation is not stopped
// for these: what they take is the picture as it stands.
#pragma once

#include <shared_mutex>
#include <string>

#include "framework/Bitmap.h"

class QWidget;

namespace engine {
class IterDataBase;
}

namespace app {

class CZephonDoc;

// Copies the pixels and colours of source into copy, holding paintLock
// exclusively while reading when one is given (the calculation workers paint
// under it). False when the copy cannot be made.
bool SnapshotBitmap(framework::AbstractBitmap& source, std::shared_mutex* paintLock,
                    framework::Bitmap* copy);
// A snapshot of the bitmap onto the clipboard; false when that failed.
bool CopyBitmapToClipboard(framework::AbstractBitmap& bitmap, std::shared_mutex* paintLock);

// The file "Save &Bitmap Only..." proposes: the remembered path's folder with
// the document's name as a ".bmp" when the document has a file, else the
// remembered path itself; "Untitled.bmp" in that folder when that names no
// file.
std::string ProposedBitmapName(const std::string& remembered, const std::string& documentPath);

// Writes the grid, a cell a pixel at the grid's size, as an 8-bit BMP with
// the bitmap's colour table, run-length coded when compress is set. For the
// virtual screen, whose grid is larger than the picture shown. A failure
// keeps the file that was there and, when asked, gives the system's error
// number (0 when the picture itself could not be had).
bool SaveGridBitmap(const std::string& path, engine::IterDataBase& grid,
                    framework::AbstractBitmap& displayBitmap, bool compress,
                    int* systemError = nullptr);

// "Save &Bitmap Only...": asks for the file and writes the picture, or with
// the virtual screen on the whole grid, as a plain BMP; "Error saving bitmap"
// when that fails.
void SaveBitmapOnly(QWidget* parent, CZephonDoc& document,
                    framework::AbstractBitmap& displayBitmap);

// The wallpaper's file: "Kel Vane/KVWallPaper.bmp" in the documents folder.
std::string WallpaperPath();

// "Save As &Wallpaper": writes the picture to WallpaperPath, then makes it the
// desktop's wallpaper through WallpaperSetter, saying so when either fails or
// the desktop offers no way. paintLock as for SnapshotBitmap (the grid's,
// from the document).
void SaveAsWallpaper(QWidget* parent, framework::AbstractBitmap& displayBitmap,
                     std::shared_mutex* paintLock = nullptr);

}  // namespace app

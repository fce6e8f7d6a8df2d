/*
 * Takes the picture off the screen's bitmap or off the grid and hands it to the clipboard, a BMP
 * file or the desktop. Two ways lead there: SnapshotBitmap copies the shown bitmap under the paint
 * lock, and the copy is then encoded or handed on with the lock released; SaveGridBitmap instead
 * maps the grid's cells to palette indices one by one. SaveBitmapOnly picks the second while the
 * grid has its virtual screen on. The painters are thus held up for the copying, not for the slow
 * file work.
 */
#include "app/SaveBitmapOnly.h"

#include <algorithm>

#include <QCursor>
#include <QGuiApplication>
#include <mutex>

#include "app/CZephonDoc.h"
#include "app/WallpaperSetter.h"
#include "engine/ColourMapParams.h"
#include "engine/ColourTables.h"
#include "engine/IterDataBase.h"
#include "framework/BitmapSaver.h"
#include "framework/BmpFile.h"
#include "framework/FileHelpers.h"
#include "framework/ReplacingFile.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/WaitCursor.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"

namespace app {

namespace {

constexpr const char* kSettingsSection = "VariousSettings";
constexpr const char* kBitmapNameValue = "BitmapName";
constexpr size_t kBitmapNameBytes = 1000;
// Counts from 1 in the filter text of SaveBitmapOnly, where the compressed entry stands second;
// reordering that text means changing this too.
constexpr int kCompressedFilter = 2;

// Everything up to and including the last "/"; empty without one.
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// FolderPart and NamePart joined give the path again, so a path ending in "/" has an empty name.
std::string NamePart(const std::string& path) {
  return path.substr(FolderPart(path).size());
}

bool IsBmpName(const std::string& path) {
  const std::string name = NamePart(path);
  // More than four characters, so a bare ".bmp" is refused while "a.BMP" passes.
  return name.size() > 4 && platform::EqualsIgnoreAsciiCase(name.substr(name.size() - 4), ".bmp");
}

// The palette index a cell value shows as: through the grid's byte table
// while it has one, else through its mapping record.
int IndexOfValue(const uint8_t* byteTable, const engine::ColourMapParams* record, int value) {
  // A record decides whenever there is one, and is handed the byte table as well; the table is
  // read directly only without a record.
  if (record) return record->PaletteIndex(byteTable, value);
  // The value itself is the index, so one outside this range must not reach the table. It shows as
  // the interior colour, as does every value when there is neither table nor record.
  if (byteTable && value >= engine::ColourTables::kLowestValue &&
      value <= engine::ColourTables::kHighestValue) {
    return byteTable[value];
  }
  return engine::kInteriorIndex;
}

}  // namespace

bool SnapshotBitmap(framework::AbstractBitmap& source, std::shared_mutex* paintLock,
                    framework::Bitmap* copy) {
  if (!source.IsValid()) return false;
  // Made before the lock is taken, so that the painters do not wait for the allocation. Equal size
  // and pixel depth let each source row fit its row in the copy.
  if (!copy->Create(source.width, source.height, source.bytesPerPixel)) return false;
  copy->SetPaletteMode(source.paletteMode);
  // Painters read the colour table under the lock too, and asking for it
  // may refresh it.
  std::unique_lock<std::shared_mutex> lock;
  // Held until the function returns, so the colours and all rows are read under one lock. Without
  // a paintLock the lock object stays empty and nothing is locked.
  if (paintLock) lock = std::unique_lock(*paintLock);
  if (const framework::ColourTableEntry* table = source.GetColourTable())
    copy->SetColourTable(table, 256);
  // Row by row through GetRow, so the two bitmaps need not agree on padding or row order in
  // memory.
  for (int y = 0; y < source.height; ++y) {
    std::copy_n(source.GetRow(y), size_t(source.width) * size_t(source.bytesPerPixel),
                copy->GetRow(y));
  }
  return true;
}

bool CopyBitmapToClipboard(framework::AbstractBitmap& bitmap, std::shared_mutex* paintLock) {
  framework::Bitmap snapshot;
  return SnapshotBitmap(bitmap, paintLock, &snapshot) && framework::ui::CopyToClipboard(snapshot);
}

std::string ProposedBitmapName(const std::string& remembered, const std::string& documentPath) {
  std::string path = remembered;
  if (!documentPath.empty()) {
    std::string name = NamePart(documentPath);
    // The extension is looked for in the name only: a dot in a folder is not
    // one.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    // With "/pics/old.bmp" remembered and the document "/docs/sea.par", the name shrinks to "sea"
    // and the proposal is "/pics/sea.bmp".
    path = FolderPart(remembered) + name + ".bmp";
  }
  // Reached with an untitled document when nothing or just a folder is remembered: "/pics/" gives
  // "/pics/Untitled.bmp".
  if (NamePart(path).empty()) path = FolderPart(path) + "Untitled.bmp";
  return path;
}

bool SaveGridBitmap(const std::string& path, engine::IterDataBase& grid,
                    framework::AbstractBitmap& displayBitmap, bool compress, int* systemError) {
  if (systemError) *systemError = 0;
  const int width = grid.Width();
  const int height = grid.Height();
  framework::BMPSaver saver;
  if (!saver.SetSize(width, height, 1)) return false;
  framework::ColourTableEntry colours[256];
  {
    // The block must end before TrueColourTable is called: that locks on its own, and a
    // std::shared_mutex cannot be locked twice by one thread.
    std::unique_lock lock(grid.PaintLock());
    const framework::ColourTableEntry* table = displayBitmap.GetColourTable();
    if (!table) return false;
    std::copy_n(table, 256, colours);
  }
  saver.SetColourTable(colours, 256);
  // Brings the tables up to the picture's colours (it locks on its own).
  engine::Colour palette[256];
  for (int i = 0; i < 256; ++i) {
    // Blue goes in the low byte and red in the third: red 1, green 2, blue 3 give 0x010203.
    palette[i] = engine::Colour(colours[i].blue) | engine::Colour(colours[i].green) << 8 |
                 engine::Colour(colours[i].red) << 16;
  }
  grid.TrueColourTable(palette);
  // Fetched after TrueColourTable, so that the indices written below belong to the colours already
  // given to the saver.
  const uint8_t* byteTable = grid.ColourTable();
  const engine::ColourMapParams* record = grid.ColourMapRecord();
  // The last pixel puts the file in place; a failure keeps the one before.
  framework::ReplacingFile file(path.c_str());
  bool saved = !file.error && saver.Begin(&file, nullptr, 0, compress);
  // Starts at the last row because a BMP file normally stores its rows bottom up. The first failed
  // pixel ends both loops.
  for (int y = height - 1; saved && y >= 0; --y) {
    for (int x = 0; saved && x < width; ++x)
      saved = saver.PutIndex(uint8_t(IndexOfValue(byteTable, record, grid.CellValue(x, y))));
  }
  // Putting the file in place can still fail after the final pixel was accepted, so the file's own
  // error is asked for once more.
  saved = saved && !file.error;
  if (!saved) file.Discard();
  if (systemError && !saved) *systemError = file.systemError;
  return saved;
}

void SaveBitmapOnly(QWidget* parent, CZephonDoc& document,
                    framework::AbstractBitmap& displayBitmap) {
  const bool named = !document.GetPathName().empty();
  std::string remembered;
  if (const auto key = framework::OpenSettingsKey(kSettingsSection))
    remembered = framework::ReadSettingText(key.get(), kBitmapNameValue, kBitmapNameBytes, "");

  framework::ui::FileDialogRequest request;
  request.open = false;
  request.owner = parent;
  request.title = "Save Bitmap As";
  request.fileName = ProposedBitmapName(remembered, document.GetPathName());
  request.defaultExtension = "bmp";
  request.flags = framework::ui::kOverwritePrompt;
  request.filter =
      "Bitmap Files (*.bmp)|*.bmp|Compressed Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*||";
  // What is written is a BMP picture, whatever the name typed: a name that
  // says otherwise would mislead every program that opens it.
  request.refuse = [](const std::string& chosen) {
    return IsBmpName(chosen) ? std::string()
                             : "Save Bitmap Only writes BMP pictures: give the file a name "
                               "ending in \".bmp\".";
  };
  // Must outlive RunFileDialog, which reports the filter through the pointer; 1 is the plain BMP
  // entry.
  int chosenFilter = 1;
  request.chosenFilterIndex = &chosenFilter;
  const std::optional<std::string> path =
      framework::ui::RunFileDialog(framework::ui::DefaultFileDialogs(), request);
  // A cancelled dialog leaves the remembered path as it was.
  if (!path) return;

  if (const auto key = framework::CreateSettingsKey(kSettingsSection)) {
    // A document with a file supplies its own name next time, so the folder is enough:
    // "/pics/sea.bmp" is kept as "/pics/". An untitled one gets its whole path proposed again.
    framework::WriteSettingText(key.get(), kBitmapNameValue, named ? FolderPart(*path) : *path);
  }

  const bool compress = chosenFilter == kCompressedFilter;
  bool saved = false;
  int systemError = 0;
  {
    framework::ui::WaitCursor wait;
    engine::IterDataBase* grid = document.Grid();
    // Without a grid there is no paint lock to take, and the shown bitmap is copied unlocked.
    if (grid && grid->VirtualScreen()) {
      saved = SaveGridBitmap(*path, *grid, displayBitmap, compress, &systemError);
    } else {
      framework::Bitmap snapshot;
      saved = SnapshotBitmap(displayBitmap, grid ? &grid->PaintLock() : nullptr, &snapshot) &&
              framework::SaveBmpFile(path->c_str(), &snapshot, nullptr, 0, compress, &systemError);
    }
  }
  if (!saved) {
    std::string text = "Error saving bitmap";
    // Stays 0 when the snapshot failed before any file was touched; the message then has its first
    // line alone.
    if (systemError != 0) text += "\n" + framework::DescribeSaveError(systemError, *path);
    framework::ui::ShowMessage(text, framework::ui::MessageIcon::kError, parent);
  }
}

std::string WallpaperPath() {
  const std::string documents = platform::DocumentsFolder();
  // An empty result tells SaveAsWallpaper that there is nowhere to write, which it reports as a
  // failed save.
  return documents.empty() ? std::string() : documents + "/Kel Vane/KVWallPaper.bmp";
}

void SaveAsWallpaper(QWidget* parent, framework::AbstractBitmap& displayBitmap,
                     std::shared_mutex* paintLock) {
  const std::string path = WallpaperPath();
  bool saved = false;
  if (!path.empty()) {
    framework::ui::WaitCursor wait;
    framework::Bitmap snapshot;
    // The order matters: the folder has to exist before the file is written, and each step runs
    // only if the one before succeeded.
    saved = platform::CreateFolderPath(FolderPart(path)) &&
            SnapshotBitmap(displayBitmap, paintLock, &snapshot) &&
            framework::SaveBmpFile(path.c_str(), &snapshot, nullptr, 0, false);
  }
  if (!saved) {
    framework::ui::ShowMessage("Couldn't save wallpaper to your documents directory.",
                               framework::ui::MessageIcon::kError, parent);
    // The desktop is not asked to load a file that was not completely written.
    return;
  }
  switch (WallpaperSetter::Instance().SetWallpaper(path)) {
    case WallpaperSetter::Result::kSet:
      break;
    case WallpaperSetter::Result::kFailed:
      framework::ui::ShowMessage("Setting new wallpaper failed.",
                                 framework::ui::MessageIcon::kError, parent);
      break;
    // The picture is on disk by now, so this is information rather than an error, and the text
    // says where to find it.
    case WallpaperSetter::Result::kUnsupported: {
      const std::string desktop = WallpaperSetter::Instance().DesktopName();
      framework::ui::ShowMessage(
          (desktop.empty()
               ? std::string("Kel Vane cannot set the wallpaper of this desktop, "
                             "which does not say what it is.")
               : "Kel Vane cannot set the wallpaper of the desktop \"" + desktop + "\".") +
              " The picture was saved as '" + path + "'.",
          framework::ui::MessageIcon::kInformation, parent);
      break;
    }
  }
}

}  // namespace app

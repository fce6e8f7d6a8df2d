/*
 * Turns a document's current picture into a bitmap file. MakePoster gets size, options and path
 * from a dialog and hands them to WritePoster, which opens the output, takes a snapshot through
 * PosterSourceOf and lets a PosterWriter feed the saver while a meter shows the line reached.
 * Events are handled during the run, so a counter held up for its length lets other code ask
 * whether a poster is under way. The writer's result decides whether the output is kept, dropped
 * or already in place.
 */
#include "app/tools/Posters.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDialog>
#include <QWidget>

#include "app/CZephonDoc.h"
#include "app/tools/PosterDialog.h"
#include "engine/FractalLocation.h"
#include "engine/IterDataBase.h"
#include "framework/BitmapSaver.h"
#include "framework/ReplacingFile.h"
#include "framework/Stopwatch.h"
#include "framework/ui/ShellHelpers.h"
#include "framework/ui/SingleMeter.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/VarlowDialog.h"

namespace app::tools {

namespace {

constexpr double kMeterSeconds = 0.1;

// Posters being written (one, or none); user-interface thread only.
int postersInProgress = 0;

// Ties the count to a scope, so that every return from WritePoster lowers it again. A copy would
// lower it without having raised it, hence the deleted copying.
struct PosterRun {
  PosterRun() { ++postersInProgress; }
  ~PosterRun() { --postersInProgress; }
  PosterRun(const PosterRun&) = delete;
  PosterRun& operator=(const PosterRun&) = delete;
};

// True for whatever stat can reach, a directory included; a path that cannot be examined counts as
// absent.
bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

void Tell(const char* text, QWidget* owner) {
  framework::ui::ShowMessage(text, framework::ui::MessageIcon::kWarning, owner);
}

// A poster that did not finish stays as far as it got, as the user asked for
// a new file there; a file that was there before stays as it was.
void KeepIncomplete(framework::ReplacingFile& file, bool replacing) {
  if (replacing) {
    file.Discard();
  } else {
    file.Close();
  }
}

}  // namespace

bool PosterInProgress() {
  return postersInProgress > 0;
}

PosterSource PosterSourceOf(CZephonDoc& doc, const PosterSettings& settings) {
  PosterSource source;
  source.calculator = &doc.GetCalculator();
  auto location = std::make_shared<engine::FractalLocation>();
  const engine::FractalLocation& theirs = doc.Location();
  location->SetGridSize(theirs.gridWidth, theirs.gridHeight);
  location->CopyFrom(theirs);
  source.location = std::move(location);
  engine::IterDataBase* grid = doc.Grid();
  source.gridWidth = grid->Width();
  source.gridHeight = grid->Height();
  source.limit = grid->EffectiveLimit();
  source.mapping = grid->Colours().record;
  // At any other size the grid's cells do not fall on the poster's pixels, so none are handed
  // over.
  if (settings.width == source.gridWidth && settings.height == source.gridHeight) {
    // Only cells calculated in full: a coarser pass's cell would stand in for
    // a missing one and make the poster blocky where the view is not done.
    auto cells = std::make_shared<std::vector<int>>();
    // The casts come before the product, which could overflow an int: 50000 by 50000 is 2.5
    // billion. Cells go in row by row, so in a grid 800 wide cell (5, 2) is at 2 * 800 + 5 = 1605,
    // and -1 marks one still to be calculated.
    cells->reserve(size_t(source.gridWidth) * size_t(source.gridHeight));
    for (int y = 0; y < source.gridHeight; ++y) {
      for (int x = 0; x < source.gridWidth; ++x)
        cells->push_back(grid->IsCellComputed(x, y) ? grid->CellValue(x, y) : -1);
    }
    source.cells = std::move(cells);
  }
  if (const uint8_t* table = grid->ColourTable()) {
    // The table pointer points into the middle of its data, with valid indices from -20001 to
    // 20000. The copy has 40002 bytes, and index i of the table is at i + 20001 in it.
    source.byteTable.assign(table - 20001, table + 20001);
  }
  const framework::ColourTableEntry* colours = doc.DisplayBitmap()->GetColourTable();
  for (size_t i = 0; i < source.palette.size(); ++i) {
    const framework::ColourTableEntry& c = colours[i];
    // Blue goes in the lowest byte and red in the third: red 255, green 128, blue 0 gives
    // 0xFF8000.
    source.palette[i] =
        engine::Colour(c.blue) | engine::Colour(c.green) << 8 | engine::Colour(c.red) << 16;
  }
  return source;
}

void WritePoster(CZephonDoc& doc, QWidget* mainWindow, const PosterSettings& settings,
                 const std::string& path) {
  // A file that was there stays unless the new one is complete.
  const bool replacing = FileExists(path);
  framework::BMPSaver saver;
  saver.SetSize(settings.width, settings.height, settings.antialias ? 3 : 1);
  saver.SetColourTable(doc.DisplayBitmap()->GetColourTable(), 256);
  framework::ReplacingFile file(path.c_str());
  // The order of the test keeps Begin from being given a file that failed to open.
  if (file.error || !saver.Begin(&file, nullptr, 0, settings.compressed)) {
    file.Discard();
    Tell("Error opening poster file.", mainWindow);
    return;
  }

  // Raised before the meter exists and events are handled, so code run from those events already
  // sees a poster in progress.
  const PosterRun run;
  PosterWriter writer(PosterSourceOf(doc, settings), settings);
  int row = 0;
  framework::ui::SaveFramesMeter meter(mainWindow, path);
  meter.label = "Line";
  // The meter reads the line through this pointer; row is declared before the meter and so
  // outlives it.
  meter.index = &row;
  meter.total = settings.height;
  meter.modeless = true;
  meter.Create();
  framework::Stopwatch clock;
  // One interval in the past, so that the first call shows the meter at once: 0 - (-0.1) reaches
  // 0.1.
  double shown = -kMeterSeconds;
  const auto progress = [&](int current) {
    row = current;
    const double now = clock.GetElapsed();
    // The last line is shown even when it comes too soon after the previous update, so the meter
    // does not end short of its total.
    if (now - shown >= kMeterSeconds || current == settings.height - 1) {
      shown = now;
      meter.UpdateProgress();
      QCoreApplication::processEvents();
    }
    return meter.IsOpen() && !framework::ui::QuitRequested();
  };
  const PosterWriter::Result result = writer.Write(saver, progress);
  meter.DestroyWindow();

  switch (result) {
    case PosterWriter::Result::kComplete:
      return;  // the last pixel put the file in place
    case PosterWriter::Result::kNoMemory:
      KeepIncomplete(file, replacing);
      Tell("Error allocating memory for poster.", mainWindow);
      return;
    case PosterWriter::Result::kWriteError:
      // Unlike the other unfinished cases, a failed write drops even a file that is new.
      file.Discard();
      Tell("Error writing to poster file.", mainWindow);
      return;
    case PosterWriter::Result::kStopped:
      KeepIncomplete(file, replacing);
      return;
  }
}

void MakePoster(CZephonDoc& doc, QWidget* view, int viewWidth, int viewHeight) {
  QWidget* mainWindow = view ? view->window() : nullptr;
  PosterSettings settings;
  std::string path;
  {
    // The inner block ends the dialog's life before the long write starts; what is needed from it
    // is copied out first.
    PosterDialog dialog(view, viewWidth, viewHeight);
    dialog.SetBaseName(doc.GetPathName());
    if (dialog.DoModal() != framework::ui::IDOK) return;
    settings = {dialog.width, dialog.height, dialog.antiAliasing,
                dialog.compressed && !dialog.antiAliasing};
    path = dialog.Path();
    // Asks only when the dialog has not already had consent for this very path. Anything but a
    // clear yes, closing the question included, gives up the poster.
    if (!dialog.ConfirmedReplacing(path) && FileExists(path) &&
        framework::ui::AskYesNo("'" + path + "' already exists.\nDo you want to replace it?",
                                mainWindow, framework::ui::MessageAnswer::kNo) !=
            framework::ui::MessageAnswer::kYes) {
      return;
    }
  }
  WritePoster(doc, mainWindow, settings, path);
}

}  // namespace app::tools

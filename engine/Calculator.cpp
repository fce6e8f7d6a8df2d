/*
 * Turns grid positions into iteration counts by filling a request record and calling a plug-in
 * function through the bound PluginInfo. CalcPoint picks the fixed-point or floating-point
 * function, CalcCell clamps its answer, CalcGridPixel stores it, and CalcBlockPart repeats that
 * over a part's unfinished cells until cancel or the clock stops it. These methods are const and
 * build their requests on the stack, so workers can share one Calculator without a lock as long as
 * the binding stays unchanged meanwhile. The rest serves the user interface: preview stamps cached
 * in the binding, the list of formulas and the plug-in's dialogs.
 */
#include "engine/Calculator.h"

#include <algorithm>
#include <cstring>

#include "engine/BlockShares.h"
#include "engine/FractalLocation.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "engine/Notifier.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "framework/FileHelpers.h"
#include "platform/FileSystem.h"
#include "platform/SharedLibrary.h"
#include "platform/StandardPaths.h"

namespace engine {

namespace {

using Word = FixedNumber::Word;
constexpr int kMaxWords = FixedNumber::kMaxWords;

// Where a point of the stamp lies: 4 / 109 apart, from -2 + 2i.
constexpr double kStampStep = 0.03669724770642202;
constexpr double kStampSeedX = -0.732;
constexpr double kStampSeedY = 0.241;
// Added to a stamp's counts, so that low counts stay clear of index 0, which marks points that
// reached the limit.
constexpr int kStampPaletteBase = 10;
constexpr int kStampPrecisionBits = 10;
// A plug-in that never answers null to GetEquationLabel is listed with this
// many formulas at most.
constexpr int kMaxFormulas = 10000;

// Points at the last g words of the number's array, the ones a request of g words takes.
const Word* TopWords(const FixedNumber& number, int g) {
  return number.words + kMaxWords - g;
}

}  // namespace

// One word per 62 bits, rounded up, plus two: 200 bits give 261 / 62 = 4, plus 2, so 6 words. Up
// to 124 bits the minimum of 4 applies.
int FixedWordCount(int bits) {
  return std::clamp((bits + 61) / 62 + 2, 4, kMaxWords);
}

Calculator::Calculator() : info(std::make_unique<PluginInfo>()) {}

Calculator::~Calculator() {
  info->Unload();
}

void Calculator::SelectDefault() {
  if (!info->LoadByLabel(PluginInfo::kBuiltInName, PluginInfo::kBuiltInName, nullptr, 0)) {
    info->Bind(nullptr, 0, nullptr);
  }
}

// Must stay the same test as the one in CalcPoint, or the precision text would name the wrong
// arithmetic. Without a fixed-point function for the mode, floating point serves at any precision.
bool Calculator::UsesFixedPoint(int precisionBits) const {
  const int m = info->mode;
  return info->fixedFunctions[m] != nullptr &&
         precisionBits + info->extraBits > info->maxFloatAccuracy[m];
}

int Calculator::CalcPoint(const FractalLocation& location, double column, double row,
                          int precisionBits, int limit) const {
  const PluginInfo& p = *info;
  const int m = p.mode;
  const int bits = precisionBits + p.extraBits;
  // The request carries the square of the overflow point: 2 becomes 4.
  const double bailout = p.overflowPoint * p.overflowPoint;

  if (p.fixedFunctions[m] != nullptr && bits > p.maxFloatAccuracy[m]) {
    const int g = FixedWordCount(bits);
    Word x[kMaxWords], y[kMaxWords], seedX[kMaxWords], seedY[kMaxWords];
    const int whole = int(column);
    // Whole positions, as grid cells have, take the integer conversion; only a position with a
    // fraction in either coordinate goes through doubles.
    if (double(whole) == column && double(int(row)) == row) {
      location.PixelCoordinatesFixed(whole, int(row), x, y, g);
    } else {
      location.PixelCoordinatesFromDouble(column, row, x, y, g);
    }
    CalcFixedRecord request;
    request.mode = m;
    request.bailout = bailout;
    request.maxIterations = limit;
    request.precisionBits = bits;
    request.byteLength = 8 * g;
    request.x = x;
    request.y = y;
    // Mode 1 has one seed for the whole picture, taken from the location. In other modes the seed
    // is the point itself, so the pointers simply share its arrays.
    if (m == 1) {
      std::memcpy(seedX, TopWords(location.juliaX, g), sizeof(Word) * g);
      std::memcpy(seedY, TopWords(location.juliaY, g), sizeof(Word) * g);
      request.seedX = seedX;
      request.seedY = seedY;
    } else {
      request.seedX = x;
      request.seedY = y;
    }
    request.settings = p.settingsBlock;
    return p.fixedFunctions[m](p.formulaIndex, &request);
  }

  const double* a = location.approximations;
  CalcFloatRecord request;
  request.mode = m;
  request.bailout = bailout;
  request.maxIterations = limit;
  request.precisionBits = bits;
  // This order of operations, unfused, is part of what a count means.
  request.x = column == double(location.symmetryColumn)
                  ? 0.0
                  : column * a[FractalLocation::kColumnStepX] + a[FractalLocation::kUpperLeftX] +
                        row * a[FractalLocation::kRowStepX];
  // On the symmetry row, as on the symmetry column above, the coordinate is exactly zero instead
  // of whatever rounding leaves of the sum.
  request.y = row == double(location.symmetryRow)
                  ? 0.0
                  : column * a[FractalLocation::kColumnStepY] + a[FractalLocation::kUpperLeftY] +
                        row * a[FractalLocation::kRowStepY];
  if (m == 1) {
    request.seedX = a[FractalLocation::kJuliaX];
    request.seedY = a[FractalLocation::kJuliaY];
  } else {
    request.seedX = request.x;
    request.seedY = request.y;
  }
  request.settings = p.settingsBlock;
  const CalcPointFloatFn function = p.floatFunctions[m];
  // A mode without a floating-point function yields a count of 0.
  return function != nullptr ? function(p.formulaIndex, &request) : 0;
}

int Calculator::CalcCell(const FractalLocation& location, int column, int row, int precisionBits,
                         int limit) const {
  // A plug-in's nonsense (negative, or past the limit) must not reach a grid.
  return std::clamp(CalcPoint(location, column, row, precisionBits, limit), 0, std::max(limit, 0));
}

int Calculator::CalcGridPixel(IterDataHolder& holder, const FractalLocation& location, int column,
                              int row, int precisionBits, int limit) const {
  const int count = CalcCell(location, column, row, precisionBits, limit);
  if (IterDataInterface* grid = holder.Current()) {
    // The complement keeps inside points apart from counts by sign: with a limit of 1000 they are
    // stored as -1001, while a point that escaped keeps its count of 0 or more.
    grid->SetCell(column, row, count == limit ? ~limit : count);
  }
  return count;
}

// Works a block on one worker, taking the same parts in the same order as a shared block would.
// Without a grid, or with a step below 1, there is nothing to do and the block passes as done.
bool Calculator::CalcBlockRows(IterDataHolder& holder, const FractalLocation& location,
                               const GridRect& block, int step,
                               const std::atomic<bool>* cancel) const {
  IterDataBase* grid = holder.Current();
  if (grid == nullptr || step < 1) return true;
  GuessBlock(holder, location, block, step);
  const BlockParts parts(block, step, grid->Height());
  // One clock spans all the parts, so the time limit holds for the block and not for each part
  // anew.
  BlockClock clock;
  for (int i = 0; i < parts.Count(); ++i) {
    if (!CalcBlockPart(holder, location, parts.Part(i), step, cancel, clock)) return false;
  }
  return true;
}

void Calculator::GuessBlock(IterDataHolder& holder, const FractalLocation& location,
                            const GridRect& block, int step) const {
  // Pictures zoomed out this far have too little structure for guessing.
  if (location.zoomCount > -1.0) holder.Current()->Guess(block, step);
}

bool Calculator::CalcBlockPart(IterDataHolder& holder, const FractalLocation& location,
                               const BlockPart& part, int step, const std::atomic<bool>* cancel,
                               BlockClock& clock) const {
  IterDataBase* grid = holder.Current();
  // The limit comes from the grid being filled, so the ~limit marks stored in it agree with its
  // own cap.
  const int cap = grid->Cap();
  // NextCellNeedingWork moves x on to the next cell that needs work, so finished cells cost no
  // calculation when an interrupted block is taken up again.
  for (int x = part.left; grid->NextCellNeedingWork(&x, part.row, part.right, step); x += step) {
    CalcGridPixel(holder, location, x, part.row, location.precisionBits, cap);
    // Checked after the cell is stored, so a stop loses no finished count. A stop right after the
    // part's last cell still returns false.
    if (cancel->load(std::memory_order_acquire)) return false;
    if (!clock.CellDone()) return false;
  }
  return true;
}

std::string Calculator::DescribePrecision(const FractalLocation& location) const {
  const int bits = location.precisionBits + info->extraBits;
  const bool useFloat = !UsesFixedPoint(location.precisionBits);
  if (info->describeFunction != nullptr) {
    char text[kPrecisionTextSize] = {};
    info->describeFunction(info->formulaIndex, info->mode, useFloat ? 1 : 0, bits, text,
                           kPrecisionTextSize);
    // The plug-in may fill the whole buffer without a terminator; the last byte is forced to zero
    // before the text becomes a string.
    text[kPrecisionTextSize - 1] = '\0';
    return text;
  }
  return useFloat ? "FPU calcs" : "Fixed point calcs";
}

void Calculator::ComputeStamp(int mode, framework::Bitmap& bitmap) const {
  const PluginInfo& p = *info;
  const CalcPointFloatFn function = p.floatFunctions[mode];
  const int limit = p.modeSettings[mode].stampIterations;
  const int reflect = p.reflectTypes[mode];
  // Only the part that symmetry cannot supply is calculated: types 2 and 3 halve the columns,
  // types 1, 3 and 4 the rows, 110 becoming 55.
  const int columns = reflect == 2 || reflect == 3 ? kStampSize / 2 : kStampSize;
  const int rows = reflect == 1 || reflect == 3 || reflect == 4 ? kStampSize / 2 : kStampSize;
  CalcFloatRecord request;
  request.mode = mode;
  request.bailout = 4.0;
  request.maxIterations = limit;
  request.precisionBits = kStampPrecisionBits;
  request.settings = p.settingsBlock;
  for (int r = 0; r < rows; ++r) {
    std::uint8_t* line = bitmap.GetRow(r);
    // Row 0 lies at 2 and row 109 at 2 - 436 / 109 = -2, so both edges of the square are included.
    const double y = 2.0 - r * 4.0 / 109.0;
    double x = -2.0;
    for (int c = 0; c < columns; ++c, x += kStampStep) {
      request.x = x;
      request.y = y;
      request.seedX = mode == 1 ? kStampSeedX : x;
      request.seedY = mode == 1 ? kStampSeedY : y;
      // A plug-in's nonsense (any int at all) is clamped as a grid's cells
      // are, before the palette offset is added.
      const int count = function != nullptr
                            ? std::clamp(function(p.formulaIndex, &request), 0, std::max(limit, 0))
                            : limit;
      // Points that reached the limit get index 0. Other counts are shifted by 10 and wrap at 256:
      // 5 becomes 15, and 250 becomes 4.
      line[c] = count == limit ? 0 : std::uint8_t(unsigned(count) + kStampPaletteBase);
    }
    // Completes the row left to right, column 0 going to 109 and 54 to 55. It comes before the
    // rows are mirrored below, which copy full rows.
    if (columns < kStampSize) {
      for (int j = 0; j < columns; ++j) line[kStampSize - 1 - j] = line[j];
    }
  }
  if (rows < kStampSize) {
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* source = bitmap.GetRow(r);
      std::uint8_t* mirror = bitmap.GetRow(kStampSize - 1 - r);
      // Type 4 is a half turn: the row is also reversed, so the point at (x, y) supplies the one
      // at (-x, -y). Types 1 and 3 copy the row as it is.
      if (reflect == 4) {
        for (int j = 0; j < kStampSize; ++j) mirror[kStampSize - 1 - j] = source[j];
      } else {
        std::memcpy(mirror, source, kStampSize);
      }
    }
  }
}

std::string GetStampFolder() {
  const std::string documents = platform::DocumentsFolder();
  if (documents.empty()) return {};
  // A fresh account may have no documents folder yet.
  std::string folder;
  // Goes from the outermost level inward, since each folder needs its parent. One failure gives an
  // empty result, and GetStamp then works without files.
  for (const std::string& level :
       {documents, documents + "/Kel Vane", documents + "/Kel Vane/plugin_stamps"}) {
    if (!platform::CreateFolder(level)) return {};
    folder = level + "/";
  }
  return folder;
}

framework::Bitmap* Calculator::GetStamp(int mode) {
  PluginInfo& p = *info;
  if (mode < 0 || mode > 1 || p.floatFunctions[mode] == nullptr) return nullptr;
  // The binding keeps ownership, so the returned pointer must not be deleted by the caller.
  if (p.stamps[mode]) return p.stamps[mode].get();

  auto bitmap = std::make_unique<framework::Bitmap>();
  std::string path;
  // A formula without a module file has no date to compare a saved stamp with, so its stamp is
  // computed and kept in memory only.
  const std::string folder = p.ModulePath().empty() ? std::string() : GetStampFolder();
  if (!folder.empty()) {
    // The mode is part of the file name, as both modes of a formula have their own stamp.
    path = folder + p.pluginName + "_" + p.label + (mode == 1 ? "_Julia" : "") + ".bmp";
    // A stamp file that cannot be read whole is computed again.
    if (framework::IsFileNotNewer(p.ModulePath().c_str(), path.c_str()) &&
        framework::LoadBmpFile(path.c_str(), bitmap.get(), nullptr) && bitmap->IsValid()) {
      bitmap->SetPaletteMode(true);
      p.stamps[mode] = std::move(bitmap);
      return p.stamps[mode].get();
    }
  }
  if (!bitmap->Create(kStampSize, kStampSize, 1)) return nullptr;
  ComputeStamp(mode, *bitmap);
  // Stamp bytes are indexes into the program's palette, so a stamp is drawn
  // in the palette of the moment, whatever table its file was saved with.
  bitmap->SetPaletteMode(true);
  // A failed save is ignored: the stamp in memory is still good, and only the file is missing next
  // time.
  if (!path.empty()) framework::SaveBmpFile(path.c_str(), bitmap.get(), nullptr, 0, true);
  p.stamps[mode] = std::move(bitmap);
  return p.stamps[mode].get();
}

void AddPluginEquations(const std::string& path, framework::VarlowList& list,
                        const Calculator* active, int* selection) {
  // The look-up load and every Calculator's own load go through the same
  // rule: only files listed in the plug-in folder.
  const std::string listed = ResolvePluginPath(path);
  // Stays loaded until the function returns, so the label texts it hands out remain valid while
  // each Calculator binds.
  const platform::SharedLibrary lookup(listed);
  if (!lookup.loaded()) {
    Notify("Couldn't load Kel Vane plugin:\n" + path);
    return;
  }
  if (lookup.Find("CalcPointFloat") == nullptr) {
    ReportInvalidPlugin(path);
    return;
  }
  const auto labels = lookup.Bind<GetEquationLabelFn>("GetEquationLabel");
  // A null label ends the list. A plug-in without GetEquationLabel is tried once, as formula 0
  // with no label.
  for (int i = 0; i < kMaxFormulas; ++i) {
    const char* label = labels != nullptr ? labels(i) : nullptr;
    if (labels != nullptr && label == nullptr) break;
    auto calculator = std::make_unique<Calculator>();
    // A formula that fails to bind is skipped, so positions in the list can differ from formula
    // indexes.
    if (calculator->info->Bind(listed.c_str(), i, label)) {
      // Count() is read before the append, which makes it the position this Calculator is about to
      // get.
      if (active != nullptr && selection != nullptr &&
          active->info->pluginName == calculator->info->pluginName &&
          active->info->label == calculator->info->label) {
        *selection = list.Count();
      }
      list.Append(calculator.release());
    }
    if (labels == nullptr) break;
  }
}

}  // namespace engine

namespace engine {

namespace {

// The exports are looked up by name at every call: a plug-in answers for the
// formula and mode it is asked about, and the binding may have changed.
OnAboutFn AboutExport(const PluginInfo& info) {
  return reinterpret_cast<OnAboutFn>(info.FindExport("OnAbout"));
}
OnCustomFn CustomExport(const PluginInfo& info) {
  return reinterpret_cast<OnCustomFn>(info.FindExport("OnCustom"));
}

}  // namespace

bool Calculator::HasAbout() const {
  const OnAboutFn about = info ? AboutExport(*info) : nullptr;
  // The third argument 1 only asks whether there is a box; ShowAbout passes 0 to open it.
  return about && about(info->formulaIndex, info->mode, 1, nullptr, 0) != 0;
}

bool Calculator::HasCustomSetup() const {
  const OnCustomFn custom = info ? CustomExport(*info) : nullptr;
  return custom && custom(info->formulaIndex, info->mode, 1, nullptr, 0, nullptr) != 0;
}

void Calculator::ShowAbout(void* parent) {
  if (const OnAboutFn about = info ? AboutExport(*info) : nullptr)
    about(info->formulaIndex, info->mode, 0, parent, 0);
}

void Calculator::ShowCustomSetup(void* parent, void (*before)(void*), void (*after)(void*),
                                 void* user) {
  const OnCustomFn custom = info ? CustomExport(*info) : nullptr;
  if (!custom) return;
  // Filled in again at each call, because the binding, and with it the settings block, may have
  // changed since the last one.
  customRecord.settings = info->settingsBlock;
  customRecord.beforeChange = before;
  customRecord.afterChange = after;
  customRecord.user = user;
  custom(info->formulaIndex, info->mode, 0, parent, 0, &customRecord);
}

}  // namespace engine

/*
 * Shows the state of one view's calculation and keeps it current in two ways. The view's notices
 * reach OnNotice, which refreshes the affected fields at once, while a timer polls the cursor and
 * the progress between them. SetSource stores borrowed pointers to the view and its parts, and the
 * update methods test those they need and the window, so either may come first. The statistics
 * cost a pass over the grid's figures, so they are rebuilt just when shown and when the
 * percentage, a pending flag or the period calls for it.
 */
#include "app/tools/StatusDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "app/MandBitmap.h"
#include "app/tools/DoneAction.h"
#include "app/tools/MovieWindows.h"
#include "engine/CalcThreadPool.h"
#include "engine/Calculator.h"
#include "engine/FixedNumber.h"
#include "engine/FractalLocation.h"
#include "engine/HomeWork.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "engine/PluginInfo.h"
#include "framework/NumberText.h"
#include "framework/ReadableNumbers.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/ImageDisplay.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/MeterDisplay.h"
#include "framework/ui/WidgetDialogProcessor.h"

namespace app::tools {

namespace {

constexpr const char* kSettingsSection = "StatusInfo";
constexpr const char* kMoreInfoValue = "MoreInfo";

// Reads a steady clock, so setting the system time does not disturb the periods measured with it.
// The 32-bit count wraps round after about 49.7 days.
uint32_t TickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string Thousands(double value, int decimals) {
  char buffer[100];
  framework::FormatThousands(buffer, sizeof buffer, decimals, value);
  return buffer;
}

std::string Duration(double seconds) {
  char buffer[100];
  framework::FormatDuration(seconds, buffer, sizeof buffer);
  return buffer;
}

// A count of cells with its share of the calculated ones.
std::string CellsText(int cells, int calculated) {
  std::string text = Thousands(cells, 0);
  // Without calculated cells there is nothing to take a share of, and the division is skipped. 50
  // cells of 200 give 50 / 2 = 25, shown as "50 - 25.0%".
  if (calculated != 0) {
    char share[100];
    std::snprintf(share, sizeof share, " - %3.1f%%", cells / (calculated * 0.01));
    text += share;
  }
  return text.substr(0, 99);
}

}  // namespace

std::string StatusZoomText(double zoomCount) {
  // Just below 0 would read "-0.0".
  if (zoomCount > -0.06 && zoomCount < 0) zoomCount = 0;
  return framework::FormatFixed(zoomCount, 1, 2);
}

// Up to 100 zooms the cast cuts the fraction off rather than rounding it: 0.999 reads "99%", so
// "100%" does not appear before the work is complete.
std::string StatusPercentText(double fraction, double zoomCount) {
  if (zoomCount > 100) return framework::FormatFixed(fraction * 100, 1, 1) + "%";
  return std::to_string(int(fraction * 100)) + "%";
}

// Negative cells carry a state instead of a count. -1 has to be tested first, since the test for
// the other negative values would take it too.
std::string StatusCountText(int cellValue) {
  if (cellValue == -1) return "Unknown";
  if (cellValue < 0) return "Infinite";
  return std::to_string(cellValue);
}

std::string StatusMaxIterationsText(int limit, bool intCells) {
  return std::to_string(limit) + " - " + (intCells ? "32" : "16") + " bit";
}

// The calculated count includes the guessed cells, so the text for truly calculated ones shows the
// difference. A total of 5000 over 200 cells, 50 of them guessed, in 2 seconds gives an average of
// 25, a rate of 2500, and shares of 75.0% and 25.0%.
StatusStatistics StatusStatisticsTexts(double total, int calculated, int guessed, double seconds) {
  StatusStatistics texts;
  texts.total = Thousands(total, 0);
  texts.average = Thousands(calculated < 1 ? 0.0 : total / calculated, 1);
  // A time this short would blow the rate up or divide by zero.
  if (seconds < 0.01) {
    texts.rate = "0";
  } else {
    const double rate = total / seconds;
    texts.rate = Thousands(rate, rate > 1000000 ? 0 : 1);
  }
  texts.calculated = CellsText(calculated - guessed, calculated);
  texts.guessed = CellsText(guessed, calculated);
  return texts;
}

// Restores the short or tall form of the last run; the destructor stores it again.
StatusDialog::StatusDialog() : VarlowDialog(kTemplateId) {
  const auto key = framework::OpenSettingsKey(kSettingsSection);
  moreInfo_ = framework::ReadSettingBool(key.get(), kMoreInfoValue, false);
}

StatusDialog::~StatusDialog() {
  // Done here while this class's overrides still take part: in the base class's destructor
  // OnDestroy below would no longer be reached, and the bitmap the image widget shows is a member
  // of this object.
  DestroyWindow();
  if (const auto key = framework::CreateSettingsKey(kSettingsSection))
    framework::WriteSettingBool(key.get(), kMoreInfoValue, moreInfo_);
}

// Value labels start empty and are filled by the update methods through their ids. Captions have
// id 0, as nothing looks them up.
void StatusDialog::CreateContent(QDialog* window) {
  window->setWindowTitle("Status");
  const auto label = [&](const char* text, int id, int x, int y, int width) {
    auto* control = new QLabel(text, window);
    Place(control, id, {x, y, width, 9});
    return control;
  };
  auto* meter = new framework::ui::MeterDisplayWidget(window);
  Place(meter, kMeterId, {7, 7, 150, 10});
  label("", kPercentId, 161, 7, 32)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  constexpr int kValueX = 84;
  label("Fractal type:", 0, 7, 22, 76);
  label("", kFormulaId, kValueX, 22, 68);
  label("", kJuliaId, 155, 22, 38);
  label("Elapsed time:", 0, 7, 32, 76);
  label("", kElapsedId, kValueX, 32, 36);
  label("", kPausedId, 121, 32, 27);
  label("Processors used:", 0, 7, 42, 76);
  label("", kProcessorsId, kValueX, 42, 40);
  label("Number of zooms:", 0, 7, 52, 76);
  label("", kZoomsId, kValueX, 52, 40);
  label("Window size:", 0, 7, 62, 76);
  label("", kSizeId, kValueX, 62, 60);
  label("Rotation:", 0, 150, 34, 43);
  Place(new framework::ui::ImageDisplay(window), kRotationId, {150, 44, 43, 32});

  Place(new QGroupBox("Image Coordinates", window), kCoordinatesGroupId, {7, 78, 186, 32});
  label("", kRealSignId, 12, 89, 8);
  label("", kRealId, 21, 89, 168);
  label("", kImaginarySignId, 12, 98, 8);
  label("", kImaginaryId, 21, 98, 168);

  label("Max iterations:", 0, 7, 114, 76);
  label("", kMaxIterationsId, kValueX, 114, 108);
  label("Iteration count:", 0, 7, 124, 76);
  label("", kCountId, kValueX, 124, 108);
  label("", kPrecisionId, 7, 134, 186);
  Place(new QPushButton("More &Info", window), kInfoButtonId, {89, 146, 50, 14});
  Place(new QPushButton("&Help", window), framework::ui::kHelpCommand, {143, 146, 50, 14});

  // These rows lie below the buttons, which end at 160, and are what the short form cuts off.
  constexpr int kStatisticsX = 92;
  label("Total iterations:", 0, 7, 168, 84);
  label("", kTotalId, kStatisticsX, 168, 100);
  label("Avg. iterations/pixel:", 0, 7, 178, 84);
  label("", kAverageId, kStatisticsX, 178, 100);
  label("Iterations/second:", 0, 7, 188, 84);
  label("", kRateId, kStatisticsX, 188, 100);
  label("Calced pixels:", 0, 7, 198, 84);
  label("", kCalculatedId, kStatisticsX, 198, 100);
  label("Guessed pixels:", 0, 7, 208, 84);
  // OnInitDialog measures the short form from this label, so it has to stay the lowest row.
  label("", kGuessedId, kStatisticsX, 208, 100);

  // 0 moves with the width, 1 stretches with it, 2 stays.
  layout = {{kCoordinatesGroupId, 1, 2},
            {kMeterId, 1, 2},
            {kRealId, 1, 2},
            {kImaginaryId, 1, 2},
            {kTotalId, 1, 2},
            {kAverageId, 1, 2},
            {kRateId, 1, 2},
            {kPercentId, 0, 2}};
}

bool StatusDialog::OnInitDialog() {
  QDialog* window = GetWindow();
  if (!window) return false;
  // The taller form is the template's size, taken before a remembered place
  // changes it; the short one ends below the buttons.
  fullHeight_ = window->height();
  const QWidget* button = GetItem(kInfoButtonId);
  const QWidget* last = GetItem(kGuessedId);
  // Takes off the distance between the two bottoms, which leaves the same margin under the buttons
  // as under the last row. With a full height of 400 and bottoms at 390 and 290, the short form is
  // 300 high.
  shortHeight_ = fullHeight_ - (last->geometry().bottom() - button->geometry().bottom());
  const bool built = VarlowDialog::OnInitDialog();
  // Comes after the base class, which may have given the window a remembered height that does not
  // suit the current form.
  ApplyInfoMode();

  if (auto* meter = GetItem(kMeterId)) {
    meter_.filledBrush = framework::ui::kMeterFilledColour;
    meter_.emptyBrush = framework::ui::kMeterEmptyColour;
    meter_.Attach(meter);
    // Adding 0.5 before the cast rounds to the nearest step: a range of 300 at 0.333 gives 99.9,
    // so position 100. The fraction is kept from before the window opened.
    meter_.SetPosition(int(meter_.range * fractionDone_ + 0.5));
  }
  SetItemInt(kProcessorsId, engine::gCalcThreadCount.load());
  // OnTimer turns every point outside into (-1, -1), so this value matches none and the first
  // comparison always updates.
  cursor_ = QPoint(-2, -2);
  // A value no ordinary rotation has, so that the next SetRotation is not skipped as unchanged.
  lastRotation_ = 1000.0;

  // The bitmaps belong to the dialog, not to its window, so reopening it uses them again. The
  // source is half as large again each way, which gives a turned picture something to show beyond
  // the display's edges: 86 x 64 needs 129 x 96.
  if (!rotationSource_.IsValid()) {
    const QWidget* image = GetItem(kRotationId);
    const int w = image->width(), h = image->height();
    if (rotationSource_.Create(int(1.5 * w), int(1.5 * h), 1)) {
      rotationSource_.SetPaletteMode(true);
      rotationSource_.TestRender(-2.4, 1.5, 1.5, -1.5);
      if (rotationDisplay_.Create(w, h, 1)) {
        rotationDisplay_.SetPaletteMode(true);
      } else {
        // Having one bitmap without the other is of no use; freeing the source also lets the next
        // opening try again.
        rotationSource_.Free();
      }
    }
  }
  Refresh();
  // A child of the window, so it is deleted along with it; the window as context ends the
  // connection too.
  timer_ = new QTimer(window);
  QObject::connect(timer_, &QTimer::timeout, window, [this] { OnTimer(); });
  timer_->start(kTimerMs);
  return built;
}

// The timer stops and the image widget lets go of the bitmap before the base class takes the
// window down.
void StatusDialog::OnDestroy() {
  if (timer_) timer_->stop();
  if (auto* image = dynamic_cast<framework::ui::ImageDisplay*>(GetItem(kRotationId)))
    image->SetBitmap(nullptr);
  VarlowDialog::OnDestroy();
}

void StatusDialog::ApplyInfoMode() {
  QDialog* window = GetWindow();
  // The heights are not measured until OnInitDialog has run.
  if (!window || fullHeight_ == 0) return;
  SetItemText(kInfoButtonId, moreInfo_ ? "Less &Info" : "More &Info");
  const int height = moreInfo_ ? fullHeight_ : shortHeight_;
  // Equal limits fix the height, while the width stays free to change.
  window->setMinimumHeight(height);
  window->setMaximumHeight(height);
  window->resize(window->width(), height);
  // The statistics are not kept up while hidden, so they are brought up to date as the taller form
  // appears.
  UpdateStatistics();
}

void StatusDialog::OnSize(framework::ui::SizeType type, int cx, int cy) {
  VarlowDialog::OnSize(type, cx, cy);
  // The meter takes its new width as its range: show the same fraction.
  if (sizeChanged && dx != 0 && meter_.window)
    meter_.SetPosition(int(meter_.range * fractionDone_ + 0.5));
}

void StatusDialog::OnCommand(int id) {
  if (id == kInfoButtonId) {
    moreInfo_ = !moreInfo_;
    ApplyInfoMode();
    return;
  }
  VarlowDialog::OnCommand(id);
}

void StatusDialog::OnHelp() {
  if (framework::ui::DialogHelpCallback)
    framework::ui::DialogHelpCallback(moreInfo_ ? "html/StatuswindowMoreInfo.htm"
                                                : "html/StatuswindowLessInfo.htm");
}

// The small picture is drawn again but not turned again, as its pixels have not changed.
void StatusDialog::OnPaletteChanged() {
  if (QWidget* image = GetItem(kRotationId)) image->update();
}

// Asked for anew at each use and not stored, since the holder decides which grid is current.
engine::IterDataBase* StatusDialog::Grid() const {
  return grids_ ? grids_->Current() : nullptr;
}

// The pointers are borrowed and may be null. A null view detaches the dialog: Refresh then does
// nothing, and the last texts stay until another view is set.
void StatusDialog::SetSource(ExploredView* view, engine::FractalLocation* location,
                             engine::Calculator* calculator, engine::IterDataHolder* grids,
                             engine::HomeWork* work, bool paused) {
  view_ = view;
  location_ = location;
  calculator_ = calculator;
  grids_ = grids;
  work_ = work;
  paused_ = paused;
  attachedView = view ? &view->Widget() : nullptr;
  if (view) UpdateCaption();
  Refresh();
}

void StatusDialog::BindTo(ExploredView* view) {
  // A view without a document leaves the present source in place.
  CZephonDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return;
  SetSource(view, &doc->Location(), &doc->GetCalculator(), &doc->Grids(), &doc->GetHomeWork(),
            doc->IsPaused());
}

void StatusDialog::OnNotice(const ViewNotice& notice) {
  switch (notice.what) {
    case Notice::kLocation:
    case Notice::kPendingZoom:
      UpdateZoomInfo(notice.value);
      break;
    case Notice::kLimit:
      // A new limit changes the maximum shown, which UpdateZoomInfo writes along with the zoom
      // count.
      UpdateZoomInfo(0);
      break;
    case Notice::kRotation:
      SetRotation(notice.value);
      break;
    case Notice::kCursor:
      UpdateCursorInfo();
      break;
    case Notice::kSize:
      UpdateWindowSize();
      break;
    case Notice::kProgress:
      UpdateProgress(true);
      break;
    case Notice::kPause:
      SetPaused(notice.value != 0);
      break;
    case Notice::kPalette:
      OnPaletteChanged();
      break;
    case Notice::kViewClosing:
      // The borrowed pointers must be dropped before the view goes. Another view's closing is
      // ignored.
      if (notice.view == view_) SetSource(nullptr, nullptr, nullptr, nullptr, nullptr, false);
      break;
    default:
      break;
  }
}

// The state is stored even without a window, as Refresh and OnTimer use it later.
void StatusDialog::SetPaused(bool paused) {
  paused_ = paused;
  if (view_ && GetWindow()) SetItemText(kPausedId, paused ? "Paused" : "");
}

void StatusDialog::Refresh() {
  if (!view_ || !GetWindow()) return;
  UpdateWindowSize();
  UpdateFractalName();
  UpdateZoomInfo(0);
  SetItemText(kPausedId, paused_ ? "Paused" : "");
  UpdateProgress(true);
}

// Everything that follows from the location is renewed here: the maximum, the zoom count, the
// coordinates under the cursor and the precision.
void StatusDialog::UpdateZoomInfo(double pendingZoom) {
  if (!view_ || !GetWindow() || !location_) return;
  if (engine::IterDataBase* grid = Grid()) {
    SetItemText(kMaxIterationsId, StatusMaxIterationsText(grid->RequestedMaximum(), grid->IsInt()));
  }
  SetItemText(kZoomsId, StatusZoomText(location_->zoomCount + pendingZoom));
  UpdateCursorInfo();
  UpdateCalcType();
  // The percentage may stay the same after such a change, so the flag makes the next
  // UpdateProgress rebuild the statistics anyway.
  statisticsPending_ = true;
}

// Scales a point of the picture to a cell of the grid, as the two can differ in size: x 799 in a
// picture 800 wide is cell 1598 of a grid 1600 wide. The product is taken in 64 bits so that it
// cannot overflow an int. On false the outputs are left untouched.
bool StatusDialog::CellUnder(QPoint point, int* gx, int* gy) const {
  const MandBitmap& picture = view_->DisplayBitmap();
  const engine::IterDataBase* grid = Grid();
  if (!grid || picture.width <= 0 || picture.height <= 0) return false;
  // With the point inside the picture, the scaled cell is always inside the grid.
  if (point.x() < 0 || point.y() < 0 || point.x() >= picture.width || point.y() >= picture.height)
    return false;
  *gx = int(int64_t(grid->Width()) * point.x() / picture.width);
  *gy = int(int64_t(grid->Height()) * point.y() / picture.height);
  return true;
}

void StatusDialog::UpdateCursorInfo() {
  if (!view_ || !GetWindow() || !location_) return;
  const QPoint point = view_->CursorPoint();
  int gx = 0, gy = 0;
  if (!CellUnder(point, &gx, &gy)) {
    for (int id : {kCountId, kRealId, kImaginaryId, kRealSignId, kImaginarySignId})
      SetItemText(id, "");
    // The same value OnTimer gives a point outside, so the fields are not cleared again at each
    // tick.
    cursor_ = QPoint(-1, -1);
    return;
  }
  engine::FixedNumber x, y;
  location_->PixelToComplex(gx, gy, x, y);
  const int bits = location_->precisionBits + 3;
  const std::string real = x.Format(bits, true);
  const std::string imaginary = y.Format(bits, true);
  SetItemText(kCountId, StatusCountText(Grid()->CellValue(gx, gy)));
  // The sign goes to a label of its own, so the digits keep their place when it changes.
  SetItemText(kRealId, real.substr(1));
  SetItemText(kImaginaryId, imaginary.substr(1));
  SetItemText(kRealSignId, real.substr(0, 1));
  SetItemText(kImaginarySignId, imaginary.substr(0, 1));
  // Remembered so that OnTimer can tell when the cursor has moved.
  cursor_ = point;
}

void StatusDialog::UpdateWindowSize() {
  if (!view_ || !GetWindow()) return;
  int width = 0, height = 0;
  view_->GetCalcClientSize(&width, &height);
  SetItemText(kSizeId, std::to_string(width) + " x " + std::to_string(height));
}

void StatusDialog::UpdateFractalName() {
  if (!view_ || !GetWindow() || !calculator_) return;
  const engine::PluginInfo& info = *calculator_->info;
  SetItemText(kFormulaId, info.displayName);
  SetItemText(kJuliaId, info.mode == 1 ? "Julia" : "");
}

void StatusDialog::UpdateCalcType() {
  if (!view_ || !GetWindow() || !calculator_ || !location_) return;
  SetItemText(kPrecisionId, calculator_->DescribePrecision(*location_));
}

// The elapsed time is written before the grid is tested, so it shows even without one.
void StatusDialog::UpdateProgress(bool forceStatistics) {
  if (!view_ || !GetWindow()) return;
  // While the view makes a zoom movie, its progress is the movie's, on the
  // movie's own clock, as its meter shows it: each frame's calculation is
  // over in moments.
  const MovieWindows* movies = MovieWindows::Instance();
  DoneAction* movie = movies && movies->MakingMovieIn(view_) ? movies->MovieAction() : nullptr;
  // A document without a HomeWork has calculated nothing yet.
  SetItemText(kElapsedId, Duration(movie   ? movie->RenderSeconds()
                                   : work_ ? work_->GetElapsed()
                                           : 0.0));
  engine::IterDataInterface* grid = Grid();
  if (!grid || !location_) return;
  fractionDone_ = movie ? movie->FractionDone() : grid->FractionDone();
  meter_.SetPosition(int(meter_.range * fractionDone_ + 0.5));
  // The percentage doubles as a brake: between two changes of it the statistics are left alone
  // unless the caller forces them or a change is pending.
  const bool percentChanged =
      SetItemTextIfChanged(kPercentId, StatusPercentText(fractionDone_, location_->zoomCount));
  if (percentChanged || forceStatistics || statisticsPending_) UpdateStatistics();
}

void StatusDialog::UpdateStatistics() {
  // Cleared even if nothing is shown below: switching to the taller form calls this method itself,
  // so no update is lost.
  statisticsPending_ = false;
  engine::IterDataInterface* grid = Grid();
  if (!moreInfo_ || !view_ || !GetWindow() || !grid) return;
  double total = 0;
  int calculated = 0, guessed = 0;
  grid->Statistics(&total, &calculated, &guessed);
  const StatusStatistics texts =
      StatusStatisticsTexts(total, calculated, guessed, work_ ? work_->GetElapsed() : 0.0);
  SetItemText(kTotalId, texts.total);
  SetItemText(kAverageId, texts.average);
  SetItemText(kRateId, texts.rate);
  SetItemText(kCalculatedId, texts.calculated);
  SetItemText(kGuessedId, texts.guessed);
}

void StatusDialog::SetRotation(double radians) {
  // Turning the picture is the costly part, so a repeated angle stops here.
  if (radians == lastRotation_) return;
  lastRotation_ = radians;
  if (!view_ || !GetWindow() || !rotationSource_.IsValid() || !rotationDisplay_.IsValid()) return;
  framework::Bitmap turned;
  if (!turned.Create(rotationSource_.width, rotationSource_.height, 1)) return;
  turned.SetPaletteMode(true);
  // Each turn starts from the upright source, not from the last result, so errors do not add up
  // over many turns.
  rotationSource_.RotateInto(&turned, rotationSource_.width * 0.5, rotationSource_.height * 0.5,
                             -radians);
  // Cuts the middle out of the larger turned picture: with widths of 129 and 86 the cut starts at
  // (129 - 86) / 2 = 21.
  turned.CopyRect(&rotationDisplay_, 0, 0, rotationDisplay_.width, rotationDisplay_.height,
                  (turned.width - rotationDisplay_.width) / 2,
                  (turned.height - rotationDisplay_.height) / 2);
  if (auto* image = dynamic_cast<framework::ui::ImageDisplay*>(GetItem(kRotationId))) {
    image->SetBitmap(&rotationDisplay_);
    image->repaint();
  }
}

// Picks up what no notice reported, such as a cursor that moved or left the picture.
void StatusDialog::OnTimer() {
  if (!view_ || !GetWindow()) return;
  QPoint point = view_->CursorPoint();
  // Against the grid's size here, the picture's in UpdateCursorInfo: the two
  // differ with antialiasing or a virtual screen.
  const engine::IterDataBase* grid = Grid();
  if (point.x() < 0 || point.y() < 0 || !grid || point.x() >= grid->Width() ||
      point.y() >= grid->Height())
    point = QPoint(-1, -1);
  if (point != cursor_) UpdateCursorInfo();

  const uint32_t now = TickCount();
  if (grid && now - lastForcedMs_ > kStatisticsPeriodMs) {
    // Once per period the statistics are forced, but not when the grid is complete or paused, as
    // the numbers then stand still. The other ticks refresh them if the percentage moved.
    UpdateProgress(Grid()->FractionDone() != 1.0 && !paused_);
    lastForcedMs_ = now;
  } else {
    UpdateProgress(false);
  }
}

}  // namespace app::tools

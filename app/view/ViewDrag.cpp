/*
 * Turns mouse gestures on the fractal picture into a new location, a new Julia seed or a drawn
 * orbit. Press runs a drag's Begin, Move passes new points to Follow, and Release or Cancel ends
 * it. A move shifts the location as the mouse goes, while scaling and rotating only preview and
 * leave the location alone until Release. The seed drag polls the cursor by a timer instead and
 * writes to the document of the bound seed view. Drags that edit a location push an undo step in
 * Begin and try to withdraw it when the edit came to nothing.
 */
#include "app/view/ViewDrag.h"

#include <QPainter>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "app/MandBitmap.h"
#include "app/ViewNotices.h"
#include "app/view/ViewLogic.h"
#include "engine/IterDataBase.h"
#include "engine/PluginInterface.h"
#include "engine/VariousSettings.h"

namespace app::view {

namespace {

constexpr const char* kHelpPrompt = "For Help, press F1";

// Where the last calculation path lay: program-wide, as one mouse drives
// every view.
QRect previousPathRect;

// The angle of a picture pixel about the picture's centre, counter-clockwise
// as the plane's.
double AngleAboutCentre(const MandBitmap& bitmap, QPoint point) {
  // Pixel rows grow downwards, so the sign is turned: a point 100 pixels straight above the centre
  // gives atan2(-100, 0) = -pi/2 and comes out as +pi/2.
  return -std::atan2(double(point.y() - bitmap.height / 2), double(point.x() - bitmap.width / 2));
}

// The grid cell under a picture pixel.
QPoint CellUnder(const CZephonDoc& doc, const MandBitmap& bitmap, QPoint point) {
  // The grid may have another size than the picture: pixel 300 of 1200 falls on cell 600 of a grid
  // 2400 wide. The product is formed in 64 bits so that it cannot overflow an int. The bitmap must
  // not be empty, as its size is the divisor.
  return QPoint(int(int64_t(point.x()) * doc.Grid()->Width() / bitmap.width),
                int(int64_t(point.y()) * doc.Grid()->Height() / bitmap.height));
}

}  // namespace

std::unique_ptr<ViewDrag> ViewDrag::Make(int action, DragHost& host) {
  switch (action) {
    case kMove:
      return std::make_unique<MoveDrag>(host);
    case kScale:
      return std::make_unique<ScaleDrag>(host);
    case kRotate:
      return std::make_unique<RotateDrag>(host);
    case kJuliaSeed:
      return std::make_unique<JuliaSeedDrag>(host);
    case kCalcPath:
      return std::make_unique<CalcPathDrag>(host);
    default:
      return nullptr;
  }
}

void ViewDrag::Press(QPoint point, Qt::KeyboardModifiers modifiers) {
  // Begin runs before pressPoint_ and lastPoint_ are set, so a Begin must use its argument and not
  // these members.
  Begin(point, modifiers);
  pressPoint_ = lastPoint_ = point;
}

void ViewDrag::Move(QPoint point, Qt::KeyboardModifiers modifiers) {
  // Follow may return another point than the mouse's, as an axis-locked move does. lastPoint_
  // therefore says how far the drag has come, and the next step is measured from it.
  if (point != lastPoint_) lastPoint_ = Follow(point, modifiers);
}

void ViewDrag::PushPressStep(engine::FractalLocation& location, const char* label) {
  pressStep_ = location.PushUndo(label, false);
  // Only the pointer is kept, so the label must outlive the drag. It also serves as the flag that
  // a step is still there to withdraw.
  pressLabel_ = label;
}

void ViewDrag::WithdrawPressStep(CZephonDoc* doc) {
  if (!doc || !pressLabel_) return;
  engine::FractalLocation& location = doc->Location();
  // A refused withdrawal leaves pressLabel_ set and the document's modified flag as it is.
  if (!location.WithdrawUndoStep(pressStep_, pressLabel_)) return;
  pressLabel_ = nullptr;
  // A restart during the drag marked the document after the push; a change
  // off the undo path still counts.
  doc->UpdateModifiedFlag();
}

void ViewDrag::PutPictureBack(CZephonDoc& doc, const std::function<void(QPainter*)>& identity) {
  // The workers must be out of the picture the preview is put back into.
  host_.StopCalculation();
  host_.Preview(identity);
  host_.EndPreview();
  doc.RestartCalculation(true, 1.0);
}

// ---------------------------------------------------------------------------
// Move

void MoveDrag::Begin(QPoint /*point*/, Qt::KeyboardModifiers /*modifiers*/) {
  PushPressStep(host_.GetDocument()->Location(), engine::kUndoMove);
}

QPoint MoveDrag::Follow(QPoint point, Qt::KeyboardModifiers modifiers) {
  if (host_.StopCalculation()) {
    QPoint offset = point - pressPoint_;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (!shift) {
      // Letting go of Shift forgets the axis, so pressing it again chooses anew from the whole
      // offset since the press. An offset with equal parts, such as (5, 5), locks to the vertical.
      axisLock_ = kFree;
    } else if (!offset.isNull()) {
      if (axisLock_ == kFree)
        axisLock_ = std::abs(offset.x()) > std::abs(offset.y()) ? kHorizontal : kVertical;
      if (axisLock_ == kHorizontal) offset.setY(0);
      if (axisLock_ == kVertical) offset.setX(0);
    }
    offset_ = offset;
    // The step is the wanted offset less what has already been applied. With the press at (100,
    // 100), the last point (110, 104) and the mouse at (120, 106), a horizontal lock makes the
    // offset (20, 0) and the step (10, -4), which also takes back the earlier 4 pixels down.
    const QPoint step = offset + pressPoint_ - lastPoint_;
    // Adds up the cells really moved, which Release checks for a change and Cancel hands back
    // negated.
    cells_ += host_.MoveStep(step.x(), step.y(), std::nullopt);
    point = offset + pressPoint_;
  }
  host_.RefreshToolWindows();
  return point;
}

void MoveDrag::Release() {
  CZephonDoc* doc = host_.GetDocument();
  // Where the location stands, whatever the pointer did.
  const bool unmoved = cells_.isNull();
  // The test for an unmoved location has to come before this reset, which also takes the shift off
  // the grid lines before they are rebuilt.
  offset_ = cells_ = QPoint();
  if (doc && doc->ShowsCoordinateGrid()) host_.RebuildGrid();
  if (unmoved) WithdrawPressStep(doc);
}

void MoveDrag::Cancel() {
  CZephonDoc* doc = host_.GetDocument();
  if (doc && host_.StopCalculation()) {
    // The picture goes back by the pixels, the grid and the location by the
    // cells they moved.
    const QPoint back = pressPoint_ - lastPoint_;
    host_.MoveStep(back.x(), back.y(), -cells_);
    host_.RefreshToolWindows();
  }
  offset_ = cells_ = QPoint();
  // With the offsets cleared and the last point back at the press, a repeated Cancel would move by
  // nothing.
  lastPoint_ = pressPoint_;
  WithdrawPressStep(doc);
}

// ---------------------------------------------------------------------------
// Scale

void ScaleDrag::Begin(QPoint /*point*/, Qt::KeyboardModifiers /*modifiers*/) {
  // The calculation rests while previews are drawn; Release or PutPictureBack starts it again.
  host_.StopCalculation();
  PushPressStep(host_.GetDocument()->Location(), engine::kUndoZoom);
}

QPoint ScaleDrag::Follow(QPoint point, Qt::KeyboardModifiers /*modifiers*/) {
  const double zoomCount = host_.GetDocument()->Location().zoomCount;
  // A press at y = 300 dragged up to 220 gives power 1 and scale 2, and dragged down to 340 gives
  // power -0.5 and scale about 0.71. The power is already held within the zoom limits here.
  const double power = DragZoomPower(pressPoint_.y(), point.y(), zoomCount, host_.MaxZoomCount());
  const double scale = std::pow(2.0, power);
  // Only the height of the mouse counts, so a sideways move, or one past a zoom limit, ends here
  // without a redraw.
  if (scale == scale_) return point;
  scale_ = scale;
  MandBitmap& bitmap = host_.DisplayBitmap();
  host_.Preview([&](QPainter* dc) {
    bitmap.PreviewScale(dc, pressPoint_.x(), pressPoint_.y(), scale, false);
  });
  Notices().Post({Notice::kPendingZoom, nullptr, power});
  host_.ShowZoomPane(zoomCount + power);
  return point;
}

void ScaleDrag::Release() {
  CZephonDoc* doc = host_.GetDocument();
  if (!doc) return;
  // The press stopped the calculation, but something may have restarted it
  // since (a new limit, a resumed pause).
  host_.StopCalculation();
  // The exact comparison holds because a mouse back at the press height gives power 0, and 2 to
  // the power 0 is exactly 1.
  const bool unmoved = scale_ == 1.0;
  if (!unmoved) {
    MandBitmap& bitmap = host_.DisplayBitmap();
    host_.Preview([&](QPainter* dc) {
      bitmap.PreviewScale(dc, pressPoint_.x(), pressPoint_.y(), scale_, true);
    });
    // The location takes the zoom about the same pixel and by the same scale as the preview just
    // drawn, so the two agree.
    doc->ZoomAtPoint(pressPoint_.x(), pressPoint_.y(), scale_);
    host_.RefreshToolWindows();
  }
  host_.EndPreview();
  // The first argument is true when the location did not change, the same value PutPictureBack
  // passes after a cancel.
  doc->RestartCalculation(unmoved, 1.0);
  if (unmoved) WithdrawPressStep(doc);
}

void ScaleDrag::Cancel() {
  CZephonDoc* doc = host_.GetDocument();
  if (!doc) return;
  PutPictureBack(*doc, [&](QPainter* dc) {
    host_.DisplayBitmap().PreviewScale(dc, pressPoint_.x(), pressPoint_.y(), 1.0, true);
  });
  host_.RefreshToolWindows();
  WithdrawPressStep(doc);
}

// ---------------------------------------------------------------------------
// Rotate

void RotateDrag::Begin(QPoint point, Qt::KeyboardModifiers /*modifiers*/) {
  engine::FractalLocation& location = host_.GetDocument()->Location();
  pressAngle_ = AngleAboutCentre(host_.DisplayBitmap(), point);
  rotation_ = location.rotation;
  host_.StopCalculation();
  PushPressStep(location, engine::kUndoRotate);
}

QPoint RotateDrag::Follow(QPoint point, Qt::KeyboardModifiers modifiers) {
  const double rotation = host_.GetDocument()->Location().rotation;
  MandBitmap& bitmap = host_.DisplayBitmap();
  // The swept angle first: back at the press point it is exactly 0, and the
  // rotation comes out unchanged.
  const double swept = AngleAboutCentre(bitmap, point) - pressAngle_;
  // The angle can jump by a full turn where the mouse crosses the line left of the centre, which
  // leaves the picture turned the same way.
  double r = rotation + swept;
  // The snap works on the resulting rotation, not on the swept angle: 0.5 radians lies beyond pi/8
  // and becomes pi/4, whatever the rotation was at the press.
  if (modifiers & Qt::ShiftModifier) r = SnapRotation(r);
  // The comparison is with the rotation last shown, so slow movements add up until they pass the
  // threshold instead of being lost.
  if (std::fabs(r - rotation_) <= 0.0001) return point;
  rotation_ = r;
  host_.Preview([&](QPainter* dc) { bitmap.PreviewRotate(dc, r - rotation, false); });
  host_.StatusSetRotation(r);
  host_.ShowAnglePane(r);
  return point;
}

void RotateDrag::Release() {
  CZephonDoc* doc = host_.GetDocument();
  if (!doc) return;
  host_.StopCalculation();
  engine::FractalLocation& location = doc->Location();
  const bool unmoved = rotation_ == location.rotation;
  if (!unmoved) {
    // Bitmap, grid and location are all turned by this difference, not by the absolute angle, and
    // must receive the same value to stay in step.
    const double d = rotation_ - location.rotation;
    MandBitmap& bitmap = host_.DisplayBitmap();
    host_.Preview([&](QPainter* dc) { bitmap.PreviewRotate(dc, d, true); });
    doc->Grid()->OnRotate(d);
    location.Rotate(d);
    host_.RefreshToolWindows();
  }
  host_.EndPreview();
  doc->RestartCalculation(unmoved, 1.0);
  // Follow put the angle into the pane, so the usual text has to be brought back.
  host_.ShowSizeOrPaused();
  if (unmoved) WithdrawPressStep(doc);
}

void RotateDrag::Cancel() {
  CZephonDoc* doc = host_.GetDocument();
  if (!doc) return;
  PutPictureBack(*doc, [&](QPainter* dc) { host_.DisplayBitmap().PreviewRotate(dc, 0.0, true); });
  host_.StatusSetRotation(doc->Location().rotation);
  host_.ShowSizeOrPaused();
  WithdrawPressStep(doc);
}

// ---------------------------------------------------------------------------
// Julia seed

JuliaSeedDrag::JuliaSeedDrag(DragHost& host) : ViewDrag(host) {
  timer_.callOnTimeout([this] { Tick(); });
}

void JuliaSeedDrag::Begin(QPoint point, Qt::KeyboardModifiers /*modifiers*/) {
  // One pixel off, so that the first tick sets the seed under the press.
  cursor_ = QPoint(point.x() - 1, point.y());
  // The clamp keeps the division from meeting a zero and the interval between 33 and 1000 ms; a
  // rate of 25 gives 40 ms.
  const int rate = std::clamp(engine::ProgramSettings().maxDragFrameRate, 1, 30);
  timer_.start(1000 / rate);
  ExploredView* bound = host_.SeedView();
  if (CZephonDoc* seedDoc = bound ? bound->GetDocument() : nullptr) {
    engine::FractalLocation& seedLocation = seedDoc->Location();
    PushPressStep(seedLocation, engine::kUndoJuliaSeed);
    // Read after the push, so that OwnStepDocument can tell whether the history still stands at
    // this drag's step.
    seedStep_ = seedLocation.CurrentStep();
    seedView_ = bound;
    seedWindow_ = &bound->Widget();
    // The old seed must be saved before the Tick below, which may already replace it.
    savedSeedX_ = seedLocation.juliaX;
    savedSeedY_ = seedLocation.juliaY;
    savedSeed_ = true;
  }
  Tick();
}

void JuliaSeedDrag::Tick() {
  CZephonDoc* doc = host_.GetDocument();
  const MandBitmap& bitmap = host_.DisplayBitmap();
  // The low bit of mode marks a Julia picture, as in Trace; over such a picture the drag sets no
  // seed.
  if (!doc || (doc->GetCalculator().info->mode & 1) || !bitmap.IsValid()) return;
  const QPoint cursor = host_.CursorInBitmap();
  if (cursor == cursor_) return;
  cursor_ = cursor;
  const QPoint cell = CellUnder(*doc, bitmap, cursor);
  engine::FixedNumber x, y;
  doc->Location().PixelToComplex(cell.x(), cell.y(), x, y);
  // Called both before and after the seed changes, so that the markers are repainted at their old
  // place and at the new one.
  host_.InvalidateJuliaSeedMarkers();
  ExploredView* bound = host_.SeedView();
  CZephonDoc* seedDoc = bound ? bound->GetDocument() : nullptr;
  // Each tick that moves the seed merges into the one "Julia Seed" step.
  if (seedDoc && seedDoc->SetJuliaSeed(x, y)) {
    Notices().Post({.what = Notice::kJuliaSeed, .view = bound, .document = seedDoc});
    bound->Widget().update();
    host_.InvalidateJuliaSeedMarkers();
  }
}

CZephonDoc* JuliaSeedDrag::OwnStepDocument() const {
  // The guarded window is tested before seedView_ is used, because the plain pointer would dangle
  // once the view has gone.
  if (!savedSeed_ || !seedWindow_) return nullptr;
  CZephonDoc* doc = seedView_->GetDocument();
  return doc && doc->Location().CurrentStep() == seedStep_ ? doc : nullptr;
}

void JuliaSeedDrag::Release() {
  timer_.stop();
  if (CZephonDoc* seedDoc = OwnStepDocument()) {
    const engine::FractalLocation& seed = seedDoc->Location();
    // A seed brought back to about where it began counts as no change, so its undo step is
    // withdrawn.
    if (seed.juliaX.IsNearlyEqual(savedSeedX_) && seed.juliaY.IsNearlyEqual(savedSeedY_))
      WithdrawPressStep(seedDoc);
  }
  seedView_ = nullptr;
  seedWindow_ = nullptr;
}

void JuliaSeedDrag::Cancel() {
  // The timer stops first, so that no later tick overwrites the restored seed.
  timer_.stop();
  ExploredView* bound = host_.SeedView();
  CZephonDoc* seedDoc = bound ? bound->GetDocument() : nullptr;
  if (seedDoc && savedSeed_ && seedDoc->SetJuliaSeed(savedSeedX_, savedSeedY_)) {
    Notices().Post({.what = Notice::kJuliaSeed, .view = bound, .document = seedDoc});
    bound->Widget().update();
  }
  seedView_ = nullptr;
  seedWindow_ = nullptr;
}

// ---------------------------------------------------------------------------
// Calculation path

void CalcPathDrag::Begin(QPoint point, Qt::KeyboardModifiers /*modifiers*/) {
  Trace(point);
  Notices().Post({Notice::kCursor});
}

QPoint CalcPathDrag::Follow(QPoint point, Qt::KeyboardModifiers /*modifiers*/) {
  Trace(point);
  return point;
}

void CalcPathDrag::Release() {
  // Tracing changes no location and pushes no undo step, so letting go and cancelling both just
  // clear the display.
  Cancel();
}

void CalcPathDrag::Cancel() {
  const MandBitmap& bitmap = host_.DisplayBitmap();
  host_.UpdatePicture(QRect(0, 0, bitmap.width, bitmap.height));
  host_.ShowPaneText(QString::fromLatin1(kHelpPrompt));
}

void CalcPathDrag::Paint(QPainter& painter) const {
  // A single point makes no line. That is the case when the formula gives no further point.
  if (points_.size() < 2) return;
  const int count = std::min<int>(int(points_.size()), kDrawnPoints);
  painter.setPen(QPen(Qt::white, 0));
  painter.drawPolyline(points_.data(), count);
}

void CalcPathDrag::Trace(QPoint point) {
  CZephonDoc* doc = host_.GetDocument();
  const MandBitmap& bitmap = host_.DisplayBitmap();
  if (!doc || !bitmap.IsValid()) return;
  const engine::FractalLocation& location = doc->Location();
  const engine::PluginInfo& info = *doc->GetCalculator().info;
  const int width = bitmap.width;
  const int height = bitmap.height;
  // At least 1, because the grid size is a divisor when orbit points are turned back into pixels.
  const int gridWidth = std::max(doc->Grid()->Width(), 1);
  const int gridHeight = std::max(doc->Grid()->Height(), 1);
  const int gx = int(int64_t(point.x()) * gridWidth / width);
  const int gy = int(int64_t(point.y()) * gridHeight / height);
  using A = engine::FractalLocation;
  const double* a = location.approximations;
  double zx = a[A::kUpperLeftX] + gx * a[A::kColumnStepX] + gy * a[A::kRowStepX];
  double zy = a[A::kUpperLeftY] + gx * a[A::kColumnStepY] + gy * a[A::kRowStepY];
  // On a symmetry axis the coordinate is set to exactly 0, which the sums of steps above might
  // miss by a rounding error.
  if (gx == location.symmetryColumn) zx = 0.0;
  if (gy == location.symmetryRow) zy = 0.0;
  const bool julia = info.mode & 1;
  // A Julia picture uses its fixed seed for every point; otherwise the point itself is the
  // constant as well as the start.
  const double cx = julia ? a[A::kJuliaX] : zx;
  const double cy = julia ? a[A::kJuliaY] : zy;
  const engine::CalcPointFloatFn function = info.floatFunctions[0];

  // zx and zy are captured by reference and carry the orbit from call to call at full double
  // precision. The rounded pixels serve only for drawing and for finding cycles, so rounding never
  // feeds back into the orbit.
  const CalcPath path = TraceCalcPath(point, width, height, [&](int) -> std::optional<QPoint> {
    if (!function) return std::nullopt;
    engine::CalcFloatRecord request;
    request.version = 1;
    request.size = 72;
    request.mode = 1;
    request.wantFinalZ = 1;
    request.bailout = 100000.0;
    // One iteration per call, so that each orbit point can be read back from x and y.
    request.maxIterations = 1;
    request.precisionBits = 40;
    request.x = zx;
    request.y = zy;
    request.seedX = cx;
    request.seedY = cy;
    request.settings = info.settingsBlock;
    // Any result but 1 ends the path at the points found so far.
    if (function(info.formulaIndex, &request) != 1) return std::nullopt;
    zx = request.x;
    zy = request.y;
    int column = 0, row = 0;
    location.ComplexToPixelFloat(zx, zy, column, row);
    return QPoint(int(int64_t(column) * width / gridWidth),
                  int(int64_t(row) * height / gridHeight));
  });
  points_ = path.points;
  const QRect dirty = path.dirty.adjusted(-1, -1, 1, 1);
  host_.UpdatePicture(dirty);
  // The old path's area is repainted too, or its lines would stay on the screen; the new area is
  // then remembered for the next trace.
  host_.UpdatePicture(previousPathRect);
  previousPathRect = dirty;
  host_.ShowPaneText(path.cycleLength > 0
                         ? QString::asprintf("Cycle of length %d found", path.cycleLength)
                         : QStringLiteral("No cycle found"));
  // Painting at once lets the path keep up with the mouse instead of waiting for the queued
  // updates.
  host_.RepaintNow();
}

}  // namespace app::view

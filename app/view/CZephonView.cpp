#include "app/view/CZephonView.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <shared_mutex>

#include "app/AppEvents.h"
#include "app/CMainFrame.h"
#include "app/CZephonApp.h"
#include "app/Commands.h"
#include "app/MouseActionTable.h"
#include "app/SaveBitmapOnly.h"
#include "app/ToolWindows.h"
#include "app/view/ViewLogic.h"
#include "engine/IterDataBase.h"
#include "engine/PluginInterface.h"
#include "engine/VariousSettings.h"
#include "framework/EventTrace.h"
#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/CommandActions.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/VarlowDialog.h"

namespace app {

namespace {

constexpr const char* kAccuracyMessage =
    "You have reached the accuracy limits of this fractal plug-in.\nFurther zooming will not be "
    "allowed, to avoid degrading the image quality.";
constexpr const char* kHelpPrompt = "For Help, press F1";

// Every open view, in the order they were made; user-interface thread only.
std::vector<CZephonView*>& AllViews() {
  static std::vector<CZephonView*> views;
  return views;
}

// The axis a move drag with Shift keeps to (0 free, 1 horizontal, 2
// vertical), and where the last calculation path lay: program-wide, as one
// mouse drives every view.
int axisLock = 0;
QRect previousPathRect;

int ActionIndex(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::AltModifier ? 4 : 0) + (modifiers & Qt::ControlModifier ? 2 : 0) +
         (modifiers & Qt::ShiftModifier ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// The sink

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

void CZephonView::PostFromWorker(QObject* receiver, QEvent* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(event);
#endif
  QCoreApplication::postEvent(receiver, event);
}

void CZephonView::TakeFromWorker([[maybe_unused]] QEvent* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(event);
#endif
}

QEvent::Type CZephonView::SinkRepaintType() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

void CZephonView::RepaintSink::invalidate(const framework::PixelRect& rect, bool /*erase*/) {
  // Nothing is erased: the picture covers the whole window.
  const QRect area(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
  if (area.isEmpty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (dirty_.size() < kMaxRects) {
    dirty_.push_back(area);
  } else {
    for (size_t i = 1; i < dirty_.size(); ++i) dirty_.front() |= dirty_[i];
    dirty_.front() |= area;
    dirty_.resize(1);
  }
  if (posted_) return;
  posted_ = true;
  // Posting never waits for the receiving thread; a view that goes takes
  // its pending events with it.
  PostFromWorker(view_, new QEvent(SinkRepaintType()));
}

void CZephonView::RepaintSink::postCalculationDone() {
  PostFromWorker(view_, new QEvent(kUwmCalculationDone));
}

void CZephonView::RepaintSink::updateNow() {
  view_->OnSinkRepaint();
  view_->RepaintNow();
}

QRegion CZephonView::RepaintSink::Take() {
  std::vector<QRect> taken;
  {
    std::lock_guard<std::mutex> hold(lock_);
    posted_ = false;
    taken.swap(dirty_);
  }
  // setRects would take the rectangles as a region's own sorted, disjoint
  // bands, which blocks from several workers are not: later region
  // arithmetic then drops parts of them.
  QRegion region;
  for (const QRect& rect : taken) region += rect;
  return region;
}

// ---------------------------------------------------------------------------
// Previews

CZephonView::PreviewPainter::PreviewPainter(CZephonView& view) {
  MandBitmap& bitmap = view.displayBitmap_;
  if (!bitmap.IsValid()) return;
  if (!view.screen_.IsValid() || view.screen_.width != bitmap.width ||
      view.screen_.height != bitmap.height) {
    if (!view.screen_.Create(bitmap.width, bitmap.height, 4)) return;
  }
  bitmapPainter_ = std::make_unique<framework::ui::BitmapPainter>(view.screen_);
  if (!bitmapPainter_->IsActive()) bitmapPainter_.reset();
}

CZephonView::PreviewPainter::~PreviewPainter() = default;

QPainter* CZephonView::PreviewPainter::dc() {
  return bitmapPainter_ ? &bitmapPainter_->Painter() : nullptr;
}

void CZephonView::Present(bool withOverlays) {
  if (!screen_.IsValid()) return;
  previewShown_ = true;
  previewOverlays_ = withOverlays;
  repaint();
}

void CZephonView::EndPreview() {
  previewShown_ = false;
  update();
}

void CZephonView::RepaintNow() {
  if (isVisible()) repaint();
}

// ---------------------------------------------------------------------------
// Life

CZephonView::CZephonView(framework::ui::Document* document, QWidget* parent)
    : framework::ui::View(document, parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Moves without a button reach the view too: the status window shows the
  // point and count under the mouse.
  setMouseTracking(true);
  AllViews().push_back(this);
  if (CZephonDoc* doc = GetDocument()) {
    doc->SetViewHooks(this);
    doc->SetDisplayBitmap(&displayBitmap_);
  }
  AddCommands();
  AddViewShortcuts();
  secondTimer_.start(kSecondTimerMs, this);
  InvalidateLocationViews();
}

CZephonView::~CZephonView() {
  secondTimer_.stop();
  juliaTimer_.stop();
  // No worker may paint into the bitmap or report to the sink once they go.
  if (CZephonDoc* doc = GetDocument()) {
    doc->StopCalculation();
    doc->SetViewHooks(nullptr);
    doc->SetDisplayBitmap(nullptr);
  }
  // While this view still counts, so that its own seed's marker is among
  // the places repainted without it.
  InvalidateJuliaSeedMarkers();
  auto& views = AllViews();
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
  for (CZephonView* other : views) {
    if (other->GetDocument() && other->GetDocument()->ShowsLocation()) other->update();
  }
  if (views.empty()) {
    // The last view takes every open dialog with it; each leaves the table
    // as it goes.
    const auto open = framework::ui::OpenDialogTable;
    for (framework::ui::VarlowDialog* dialog : open) {
      if (dialog) dialog->DestroyWindow();
    }
  }
  Tools().ReleaseView(this, views.empty());
}

int CZephonView::ViewCount() {
  return int(AllViews().size());
}

const std::vector<CZephonView*>& CZephonView::Views() {
  return AllViews();
}

CZephonDoc* CZephonView::GetDocument() const {
  return static_cast<CZephonDoc*>(framework::ui::View::GetDocument());
}

engine::IterDataBase* CZephonView::Grid() const {
  const CZephonDoc* doc = GetDocument();
  return doc ? doc->Grid() : nullptr;
}

double CZephonView::MaxZoomCount() const {
  CZephonDoc* doc = GetDocument();
  const engine::PluginInfo& info = *doc->GetCalculator().info;
  return info.modeSettings[info.mode & 1].maxZoomCount;
}

QPoint CZephonView::Centre() const {
  return QPoint(displayBitmap_.width / 2, displayBitmap_.height / 2);
}

QSize CZephonView::PictureSizeFor(int width, int height) const {
  const CZephonDoc* doc = GetDocument();
  const engine::IterDataBase* grid = doc ? doc->Grid() : nullptr;
  if (!grid || !grid->VirtualScreen() || width <= 0 || height <= 0) return QSize(width, height);
  const int64_t gridWidth = std::max(grid->Width(), 1);
  const int64_t gridHeight = std::max(grid->Height(), 1);
  // The larger of the two fits that stays inside the window, rounded.
  if (int64_t(width) * gridHeight <= int64_t(height) * gridWidth) {
    const int64_t h = (int64_t(width) * gridHeight * 2 + gridWidth) / (gridWidth * 2);
    return QSize(width, int(std::clamp<int64_t>(h, 1, height)));
  }
  const int64_t w = (int64_t(height) * gridWidth * 2 + gridHeight) / (gridHeight * 2);
  return QSize(int(std::clamp<int64_t>(w, 1, width)), height);
}

QPoint CZephonView::PictureOrigin() const {
  if (!VirtualScreen() || !displayBitmap_.IsValid()) return QPoint();
  return QPoint(std::max((width() - displayBitmap_.width) / 2, 0),
                std::max((height() - displayBitmap_.height) / 2, 0));
}

QRect CZephonView::PictureRect() const {
  return QRect(PictureOrigin(), QSize(displayBitmap_.width, displayBitmap_.height));
}

QPoint CZephonView::ToPicture(QPointF windowPoint) const {
  return windowPoint.toPoint() - PictureOrigin();
}

void CZephonView::UpdatePicture(const QRect& rect) {
  update(rect.translated(PictureOrigin()));
}

QSize CZephonView::SizeShown(int windowWidth, int windowHeight) const {
  if (!VirtualScreen()) return QSize(windowWidth, windowHeight);
  return QSize(GridWidth(), GridHeight());
}

QPoint CZephonView::CursorInBitmap() const {
  const QPoint p = cursor_;
  return QPoint(std::clamp(p.x(), 0, std::max(displayBitmap_.width - 1, 0)),
                std::clamp(p.y(), 0, std::max(displayBitmap_.height - 1, 0)));
}

// ---------------------------------------------------------------------------
// The zoom engine

engine::HomeWork* CZephonView::StopCalculation() {
  CZephonDoc* doc = GetDocument();
  if (!doc) return nullptr;
  doc->StopCalculation();
  return &doc->GetHomeWork();
}

void CZephonView::ShowAccuracyMessage() {
  framework::ui::UserMessages::Instance().Show(this, kAccuracyMessage,
                                               framework::ui::MessageButtons::kOk,
                                               framework::ui::MessageIcon::kWarning);
}

void CZephonView::Zoom(int srcX, int srcY, int dstX, int dstY, double factor, bool wheel) {
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  engine::FractalLocation& location = doc->Location();
  if (factor == 0.5) {
    const QPoint aligned =
        AlignToSymmetry(QPoint(srcX, srcY), location.symmetryRow, location.symmetryColumn,
                        displayBitmap_.width, displayBitmap_.height);
    srcX = aligned.x();
    srcY = aligned.y();
  }
  framework::EtwPrintf("Zooming by %1.2f around (%d,%d)", factor, srcX, srcY);
  const double percentDone = doc->Grid()->FractionDone() * 100;
  const ZoomPlan plan = PlanZoom(factor, location.zoomCount, MaxZoomCount());
  if (!plan.change) {
    if (plan.showLimitMessage) ShowAccuracyMessage();
    return;
  }
  const double used = plan.factor;
  location.PushUndo(used > 1 ? engine::kUndoZoomIn : engine::kUndoZoomOut, false);
  if (StopCalculation()) {
    doc->ZoomRect(srcX, srcY, dstX, dstY, used, true);
    if (framework::EtwIsEnabled(framework::EtwMainProvider, framework::kEtwNormalFrequency))
      framework::EtwWriteMagnificationChange(float(location.zoomCount), float(percentDone));
    RepaintNow();
    const bool keepTime = used == 2.0;
    const double fraction = keepTime ? 0.25 : 1.0;
    const auto present = [this] { Present(); };
    // The workers paint into the picture during the animation.
    std::shared_mutex* paintLock = &doc->Grid()->PaintLock();
    if (displayBitmap_.PrepareZoom(srcX, srcY, dstX, dstY, used)) {
      // The workers already calculate while the animation runs from the copy.
      doc->RestartCalculation(keepTime, fraction);
      {
        PreviewPainter dc(*this);
        AnimateZoom(displayBitmap_, dc.dc(), present, srcX, srcY, dstX, dstY, used, false, wheel,
                    paintLock);
      }
      EndPreview();
      // The grid lines move to the new picture before it shows.
      RefreshToolWindows();
      RepaintNow();
    } else {
      {
        PreviewPainter dc(*this);
        AnimateZoom(displayBitmap_, dc.dc(), present, srcX, srcY, dstX, dstY, used, true, wheel,
                    paintLock);
      }
      EndPreview();
      doc->RestartCalculation(keepTime, fraction);
      RefreshToolWindows();
    }
  }
  if (plan.showLimitMessage) ShowAccuracyMessage();
}

void CZephonView::ChangeZoomCount(double power, bool preview) {
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  engine::FractalLocation& location = doc->Location();
  const ZoomPlan plan = PlanZoomCountChange(power, location.zoomCount, MaxZoomCount());
  if (!plan.change) {
    if (plan.showLimitMessage) ShowAccuracyMessage();
    return;
  }
  power = plan.power;
  StopCalculation();
  location.PushUndo(engine::kUndoChangeNumZooms, false);
  if (power > -10 && power < 10 && preview) {
    {
      PreviewPainter dc(*this);
      displayBitmap_.PreviewScale(dc.dc(), displayBitmap_.width / 2, displayBitmap_.height / 2,
                                  std::pow(2.0, power), true);
    }
    Present();
  } else if (displayBitmap_.IsValid()) {
    displayBitmap_.Clear();
  }
  EndPreview();
  doc->ChangeZoomCount(power, true, true);
  RefreshToolWindows();
  doc->RestartCalculation(false, 1.0);
  if (plan.showLimitMessage) ShowAccuracyMessage();
}

void CZephonView::ApplyRotation(double angle) {
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  StopCalculation();
  doc->Location().PushUndo(engine::kUndoRotate, false);
  {
    PreviewPainter dc(*this);
    displayBitmap_.PreviewRotate(dc.dc(), angle, true);
  }
  Present();
  EndPreview();
  doc->Grid()->Clear();
  doc->Location().Rotate(angle);
  doc->RestartCalculation(false, 1.0);
  RefreshToolWindows();
}

void CZephonView::OnResetZoom() {
  CZephonDoc* doc = GetDocument();
  if (!StopCalculation()) return;
  {
    PreviewPainter dc(*this);
    displayBitmap_.ClearAndDraw(dc.dc());
  }
  Present();
  EndPreview();
  doc->Location().PushUndo(engine::kUndoReset, false);
  doc->ResetLocation();
  doc->RestartCalculation(false, 1.0);
  StatusSetRotation(doc->Location().rotation);
  RefreshToolWindows();
}

double CZephonView::ValidFraction(int dx, int dy) const {
  if (displayBitmap_.width <= 0 || displayBitmap_.height <= 0) return 0.0;
  return app::ValidFraction(displayBitmap_.width, displayBitmap_.height, dx, dy);
}

void CZephonView::StatusSetRotation(double radians) {
  Tools().StatusSetRotation(radians);
  Tools().LocationUpdateRotation(radians);
}

void CZephonView::RefreshToolWindows() {
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  Tools().AttachIterationDialog(this, doc->Grid()->RequestedMaximum(), &displayBitmap_,
                                &doc->Grids());
  Tools().StatusUpdateZoomInfo(0);
  Tools().LocationUpdateLocation(0);
  InvalidateLocationViews();
  StatusSetRotation(doc->Location().rotation);
  BuildGrid();
}

int CZephonView::WantedDepth() const {
  const CZephonDoc* doc = GetDocument();
  if (!doc) return 1;
  return doc->Grid()->GetAntialias() != 1 || doc->IsTrueColour() ? 4 : 1;
}

void CZephonView::RecreateBitmap(int width, int height, int depth) {
  CZephonDoc* doc = GetDocument();
  // The workers must be out of the bitmap before its pixels go.
  if (doc) doc->StopCalculation();
  previewShown_ = false;
  displayBitmap_.Create(width, height, depth);
  screen_.Free();
  if (doc) doc->SetDisplayBitmap(&displayBitmap_);
}

void CZephonView::SetGridSize(int width, int height) {
  const bool wasPending = resizePending_;
  resizePending_ = false;
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  if (width <= 0 || height <= 0) width = height = 1;
  const QSize picture = PictureSizeFor(width, height);
  width = picture.width();
  height = picture.height();
  const int depth = WantedDepth();
  if (displayBitmap_.IsValid() && displayBitmap_.width == width &&
      displayBitmap_.height == height && displayBitmap_.bytesPerPixel == depth) {
    // The window showed the picture stretched, without its overlays.
    if (wasPending) update();
    doc->RestartCalculation(true, 1.0);
    return;
  }
  const int gridWidth = doc->Grid()->Width();
  const int gridHeight = doc->Grid()->Height();
  RecreateBitmap(width, height, depth);
  doc->SetGridSize(width, height);
  // A fixed virtual screen keeps its cells and with them the time spent.
  const bool sameGrid = doc->Grid()->Width() == gridWidth && doc->Grid()->Height() == gridHeight;
  update();
  doc->RestartCalculation(sameGrid, 1.0);
  RefreshToolWindows();
}

void CZephonView::SetBitmapDepth() {
  if (!displayBitmap_.IsValid()) return;
  RecreateBitmap(displayBitmap_.width, displayBitmap_.height, WantedDepth());
  update();
}

// ---------------------------------------------------------------------------
// Mouse actions

void CZephonView::PushPressStep(engine::FractalLocation& location, const char* label) {
  pressStep_ = location.PushUndo(label, false);
  pressLabel_ = label;
}

void CZephonView::WithdrawUndoStep(CZephonDoc* doc) {
  if (!doc || !pressLabel_) return;
  engine::FractalLocation& location = doc->Location();
  // A zoom or key move during the drag pushed its own step after the press's:
  // that one stays.
  if (!location.WithdrawUndoStep(pressStep_, pressLabel_)) return;
  pressLabel_ = nullptr;
  // A restart during the drag marked the document after the push.
  doc->SetModifiedFlag(!location.IsAtSaved());
}

CZephonDoc* CZephonView::SeedDragDocument() const {
  if (!savedSeed_ || !seedView_) return nullptr;
  CZephonDoc* doc = seedView_->GetDocument();
  return doc && doc->Location().CurrentStep() == seedStep_ ? doc : nullptr;
}

void CZephonView::BeginMouseAction(QPoint point, bool right, Qt::KeyboardModifiers modifiers) {
  if (mouseAction_ != kIdle) {
    CancelMouseAction();
    return;
  }
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  engine::FractalLocation& location = doc->Location();
  const MouseActionTable& table = right ? RightMouseActions : LeftMouseActions;
  int action = table.actions[ActionIndex(modifiers)];
  if (action < kMove || action > kIdle) action = kIdle;
  mouseAction_ = action;
  cursor_ = point;
  pressLabel_ = nullptr;
  switch (action) {
    case kMove:
      PushPressStep(location, engine::kUndoMove);
      axisLock = 0;
      moveOffset_ = QPoint();
      moveCells_ = QPoint();
      break;
    case kScale:
      dragScale_ = 1.0;
      StopCalculation();
      PushPressStep(location, engine::kUndoZoom);
      break;
    case kRotate:
      pressAngle_ = -std::atan2(double(point.y() - displayBitmap_.height / 2),
                                double(point.x() - displayBitmap_.width / 2));
      dragRotation_ = location.rotation;
      StopCalculation();
      PushPressStep(location, engine::kUndoRotate);
      break;
    case kJuliaSeed: {
      juliaCursor_ = QPoint(point.x() - 1, point.y());
      const int rate = std::clamp(engine::ProgramSettings().maxDragFrameRate, 1, 30);
      juliaTimer_.start(1000 / rate, this);
      savedSeed_ = false;
      seedView_ = nullptr;
      CZephonView* bound = Tools().JuliaSeedBoundView();
      if (bound && bound->GetDocument()) {
        engine::FractalLocation& seedLocation = bound->GetDocument()->Location();
        PushPressStep(seedLocation, engine::kUndoJuliaSeed);
        seedStep_ = seedLocation.CurrentStep();
        seedView_ = bound;
        savedSeedX_ = seedLocation.juliaX;
        savedSeedY_ = seedLocation.juliaY;
        savedSeed_ = true;
      }
      OnJuliaTimer();
      break;
    }
    case kCalcPath:
      lastPoint_ = QPoint(point.x() - 1, point.y());
      OnMouseMove(point, modifiers);
      break;
    default:
      break;
  }
  pressPoint_ = lastPoint_ = point;

  // The palette editor marks the colour under the cursor.
  int index = 0;
  if (displayBitmap_.IsValid() && point.x() >= 0 && point.y() >= 0 &&
      point.x() < displayBitmap_.width && point.y() < displayBitmap_.height) {
    const int gx = int(int64_t(point.x()) * doc->Grid()->Width() / displayBitmap_.width);
    const int gy = int(int64_t(point.y()) * doc->Grid()->Height() / displayBitmap_.height);
    index = doc->Grid()->PaletteIndexAt(gx, gy);
    if (index < 0) {
      index = displayBitmap_.bytesPerPixel == 1 ? displayBitmap_.GetPixelIndex(point.x(), point.y())
                                                : 0;
    }
  }
  Tools().PaletteShowColourIndex(index);
}

QPoint CZephonView::MoveStep(int dx, int dy, std::optional<QPoint> cells) {
  CZephonDoc* doc = GetDocument();
  {
    PreviewPainter dc(*this);
    displayBitmap_.PreviewScroll(dc.dc(), dx, dy);
  }
  // A move drag shifts the overlays with the picture; a key move has them
  // drawn anew once the location has moved.
  Present(mouseAction_ == kMove);
  EndPreview();
  QPoint moved;
  if (cells) {
    doc->ScrollCells(cells->x(), cells->y());
    moved = *cells;
  } else {
    moved = doc->Scroll(dx, dy);
  }
  doc->RestartCalculation(true, ValidFraction(dx, dy));
  return moved;
}

void CZephonView::OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers) {
  cursor_ = point;
  if (mouseAction_ != kIdle && point != lastPoint_) {
    switch (mouseAction_) {
      case kScale:
        DragZoom(point);
        break;
      case kRotate:
        DragRotate(point, modifiers & Qt::ShiftModifier);
        break;
      case kCalcPath:
        TraceCalcPath(point);
        break;
      case kMove:
        if (StopCalculation()) {
          QPoint offset = point - pressPoint_;
          if ((modifiers & Qt::ShiftModifier) && !offset.isNull()) {
            if (axisLock == 0) axisLock = std::abs(offset.x()) > std::abs(offset.y()) ? 1 : 2;
            if (axisLock == 1) offset.setY(0);
            if (axisLock == 2) offset.setX(0);
          } else if (!(modifiers & Qt::ShiftModifier)) {
            axisLock = 0;
          }
          moveOffset_ = offset;
          const QPoint step = offset + pressPoint_ - lastPoint_;
          moveCells_ += MoveStep(step.x(), step.y());
          point = offset + pressPoint_;
        }
        RefreshToolWindows();
        break;
      default:
        break;
    }
    lastPoint_ = point;
  }
  Tools().StatusUpdateCursorInfo();
}

void CZephonView::DragZoom(QPoint point) {
  CZephonDoc* doc = GetDocument();
  const double zoomCount = doc->Location().zoomCount;
  const double power = DragZoomPower(pressPoint_.y(), point.y(), zoomCount, MaxZoomCount());
  const double scale = std::pow(2.0, power);
  if (scale == dragScale_) return;
  dragScale_ = scale;
  {
    PreviewPainter dc(*this);
    displayBitmap_.PreviewScale(dc.dc(), pressPoint_.x(), pressPoint_.y(), scale, false);
  }
  Present();
  Tools().StatusUpdateZoomInfo(power);
  if (CMainFrame* frame = CMainFrame::Instance()) frame->ShowZoomsPane(zoomCount + power);
  Tools().LocationUpdateLocation(power);
}

void CZephonView::DragRotate(QPoint point, bool shift) {
  const double rotation = GetDocument()->Location().rotation;
  // The swept angle first: back at the press point it is exactly 0, and the
  // rotation comes out unchanged.
  const double swept = -std::atan2(double(point.y() - displayBitmap_.height / 2),
                                   double(point.x() - displayBitmap_.width / 2)) -
                       pressAngle_;
  double r = rotation + swept;
  if (shift) r = SnapRotation(r);
  if (std::fabs(r - dragRotation_) <= 0.0001) return;
  dragRotation_ = r;
  {
    PreviewPainter dc(*this);
    displayBitmap_.PreviewRotate(dc.dc(), r - rotation, false);
  }
  Present();
  StatusSetRotation(r);
  if (CMainFrame* frame = CMainFrame::Instance()) frame->ShowAnglePane(r);
}

void CZephonView::EndMouseAction() {
  if (mouseAction_ == kIdle) return;
  Tools().PaletteClearColourIndex();
  CZephonDoc* doc = GetDocument();
  bool unmoved = pressPoint_ == lastPoint_;
  const int action = mouseAction_;
  switch (action) {
    case kMove:
      // Where the location stands, whatever the pointer did.
      unmoved = moveCells_.isNull();
      moveOffset_ = QPoint();
      moveCells_ = QPoint();
      if (doc && doc->ShowsCoordinateGrid()) {
        mouseAction_ = kIdle;
        BuildGrid();
        update();
      }
      break;
    case kScale:
      if (!doc) break;
      // The press stopped the calculation, but something may have restarted
      // it since (a new limit, a resumed pause).
      StopCalculation();
      unmoved = dragScale_ == 1.0;
      if (!unmoved) {
        {
          PreviewPainter dc(*this);
          displayBitmap_.PreviewScale(dc.dc(), pressPoint_.x(), pressPoint_.y(), dragScale_, true);
        }
        Present();
        doc->ZoomAtPoint(pressPoint_.x(), pressPoint_.y(), dragScale_);
        RefreshToolWindows();
      }
      EndPreview();
      doc->RestartCalculation(unmoved, 1.0);
      break;
    case kRotate: {
      if (!doc) break;
      StopCalculation();
      engine::FractalLocation& location = doc->Location();
      unmoved = dragRotation_ == location.rotation;
      if (!unmoved) {
        const double d = dragRotation_ - location.rotation;
        {
          PreviewPainter dc(*this);
          displayBitmap_.PreviewRotate(dc.dc(), d, true);
        }
        Present();
        doc->Grid()->OnRotate(d);
        location.Rotate(d);
        RefreshToolWindows();
      }
      EndPreview();
      doc->RestartCalculation(unmoved, 1.0);
      ShowSizeOrPaused();
      break;
    }
    case kJuliaSeed:
      juliaTimer_.stop();
      if (CZephonDoc* seedDoc = SeedDragDocument()) {
        const engine::FractalLocation& seed = seedDoc->Location();
        if (seed.juliaX.IsNearlyEqual(savedSeedX_) && seed.juliaY.IsNearlyEqual(savedSeedY_))
          WithdrawUndoStep(seedDoc);
      }
      seedView_ = nullptr;
      mouseAction_ = kIdle;
      return;
    case kCalcPath:
      mouseAction_ = kIdle;
      update();
      ShowPaneText(QString::fromLatin1(kHelpPrompt));
      return;
    default:
      break;
  }
  if (unmoved) WithdrawUndoStep(doc);
  mouseAction_ = kIdle;
}

void CZephonView::CancelMouseAction() {
  if (mouseAction_ == kIdle) return;
  Tools().PaletteClearColourIndex();
  CZephonDoc* doc = GetDocument();
  const int action = mouseAction_;
  switch (action) {
    case kMove:
      if (doc && StopCalculation()) {
        // The picture goes back by the pixels, the grid and the location by
        // the cells they moved.
        const QPoint back = pressPoint_ - lastPoint_;
        MoveStep(back.x(), back.y(), -moveCells_);
        RefreshToolWindows();
      }
      moveOffset_ = QPoint();
      moveCells_ = QPoint();
      lastPoint_ = pressPoint_;
      WithdrawUndoStep(doc);
      break;
    case kScale:
      if (!doc) break;
      // The workers must be out of the picture the preview is put back into.
      StopCalculation();
      {
        PreviewPainter dc(*this);
        displayBitmap_.PreviewScale(dc.dc(), pressPoint_.x(), pressPoint_.y(), 1.0, true);
      }
      Present();
      EndPreview();
      doc->RestartCalculation(true, 1.0);
      RefreshToolWindows();
      WithdrawUndoStep(doc);
      break;
    case kRotate:
      if (!doc) break;
      StopCalculation();
      {
        PreviewPainter dc(*this);
        displayBitmap_.PreviewRotate(dc.dc(), 0.0, true);
      }
      Present();
      EndPreview();
      doc->RestartCalculation(true, 1.0);
      StatusSetRotation(doc->Location().rotation);
      ShowSizeOrPaused();
      WithdrawUndoStep(doc);
      break;
    case kJuliaSeed: {
      juliaTimer_.stop();
      CZephonView* bound = Tools().JuliaSeedBoundView();
      CZephonDoc* seedDoc = bound ? bound->GetDocument() : nullptr;
      if (seedDoc && savedSeed_ && seedDoc->SetJuliaSeed(savedSeedX_, savedSeedY_)) {
        Tools().JuliaSeedRefresh();
        bound->update();
      }
      seedView_ = nullptr;
      break;
    }
    case kCalcPath:
      update();
      ShowPaneText(QString::fromLatin1(kHelpPrompt));
      break;
    default:
      break;
  }
  mouseAction_ = kIdle;
}

void CZephonView::OnJuliaTimer() {
  CZephonDoc* doc = GetDocument();
  if (!doc || (doc->GetCalculator().info->mode & 1) || !displayBitmap_.IsValid()) return;
  const QPoint cursor = CursorInBitmap();
  if (cursor == juliaCursor_) return;
  juliaCursor_ = cursor;
  const int gx = int(int64_t(cursor.x()) * doc->Grid()->Width() / displayBitmap_.width);
  const int gy = int(int64_t(cursor.y()) * doc->Grid()->Height() / displayBitmap_.height);
  engine::FixedNumber x, y;
  doc->Location().PixelToComplex(gx, gy, x, y);
  InvalidateJuliaSeedMarkers();
  CZephonView* bound = Tools().JuliaSeedBoundView();
  CZephonDoc* seedDoc = bound ? bound->GetDocument() : nullptr;
  // Each tick that moves the seed merges into the one "Julia Seed" step.
  if (seedDoc && seedDoc->SetJuliaSeed(x, y)) {
    Tools().JuliaSeedRefresh();
    bound->update();
    InvalidateJuliaSeedMarkers();
  }
}

void CZephonView::TraceCalcPath(QPoint point) {
  CZephonDoc* doc = GetDocument();
  if (!doc || !displayBitmap_.IsValid()) return;
  const engine::FractalLocation& location = doc->Location();
  const engine::PluginInfo& info = *doc->GetCalculator().info;
  const int width = displayBitmap_.width;
  const int height = displayBitmap_.height;
  const int gridWidth = std::max(doc->Grid()->Width(), 1);
  const int gridHeight = std::max(doc->Grid()->Height(), 1);
  const int gx = int(int64_t(point.x()) * gridWidth / width);
  const int gy = int(int64_t(point.y()) * gridHeight / height);
  using A = engine::FractalLocation;
  const double* a = location.approximations;
  double zx = a[A::kUpperLeftX] + gx * a[A::kColumnStepX] + gy * a[A::kRowStepX];
  double zy = a[A::kUpperLeftY] + gx * a[A::kColumnStepY] + gy * a[A::kRowStepY];
  if (gx == location.symmetryColumn) zx = 0.0;
  if (gy == location.symmetryRow) zy = 0.0;
  const bool julia = info.mode & 1;
  const double cx = julia ? a[A::kJuliaX] : zx;
  const double cy = julia ? a[A::kJuliaY] : zy;
  const engine::CalcPointFloatFn function = info.floatFunctions[0];

  const CalcPath path = app::TraceCalcPath(point, width, height, [&](int) -> std::optional<QPoint> {
    if (!function) return std::nullopt;
    engine::CalcFloatRecord request;
    request.version = 1;
    request.size = 72;
    request.mode = 1;
    request.wantFinalZ = 1;
    request.bailout = 100000.0;
    request.maxIterations = 1;
    request.precisionBits = 40;
    request.x = zx;
    request.y = zy;
    request.seedX = cx;
    request.seedY = cy;
    request.settings = info.settingsBlock;
    if (function(info.formulaIndex, &request) != 1) return std::nullopt;
    zx = request.x;
    zy = request.y;
    int column = 0, row = 0;
    location.ComplexToPixelFloat(zx, zy, column, row);
    return QPoint(int(int64_t(column) * width / gridWidth),
                  int(int64_t(row) * height / gridHeight));
  });
  pathPoints_ = path.points;
  const QRect dirty = path.dirty.adjusted(-1, -1, 1, 1);
  UpdatePicture(dirty);
  UpdatePicture(previousPathRect);
  previousPathRect = dirty;
  ShowPaneText(path.cycleLength > 0
                   ? QString::asprintf("Cycle of length %d found", path.cycleLength)
                   : QStringLiteral("No cycle found"));
  RepaintNow();
}

void CZephonView::DoubleClickAction(QPoint point, bool right, Qt::KeyboardModifiers modifiers) {
  if (mouseAction_ != kIdle || !displayBitmap_.IsValid()) return;
  const MouseActionTable& table = right ? RightMouseActions : LeftMouseActions;
  const int value =
      table.actions[modifiers & Qt::ShiftModifier ? kShiftDoubleClickEntry : kDoubleClickEntry];
  const DoubleClickZoom zoom = app::DoubleClickAction(value);
  if (!zoom.zoom) return;
  cursor_ = point;
  const QPoint centre = Centre();
  const QPoint clicked = CursorInBitmap();
  const QPoint source = zoom.aboutCentre ? centre : clicked;
  const QPoint destination =
      zoom.aboutCentre || engine::ProgramSettings().zoomDest == 1 ? centre : clicked;
  Zoom(source.x(), source.y(), destination.x(), destination.y(), zoom.factor, false);
  Tools().StatusUpdateCursorInfo();
}

void CZephonView::OnWheel(int delta, QPoint cursor) {
  const WheelStep step = AddWheelDelta(wheelRemainder_, delta);
  wheelRemainder_ = step.remainder;
  if (step.factor == 1.0 || !displayBitmap_.IsValid()) return;
  cursor_ = cursor;
  const QPoint source = CursorInBitmap();
  const QPoint destination = engine::ProgramSettings().zoomDest == 1 ? Centre() : source;
  Zoom(source.x(), source.y(), destination.x(), destination.y(), step.factor, true);
}

bool CZephonView::OnKeyboardMove(int key, bool keypad, int count, Qt::KeyboardModifiers modifiers) {
  CZephonDoc* doc = GetDocument();
  if (!doc || count == 0) return false;
  const std::optional<QPoint> move = KeyboardMove(key, keypad, count, modifiers & Qt::ShiftModifier,
                                                  modifiers & Qt::ControlModifier);
  if (!move) return false;
  doc->Location().PushUndo(engine::kUndoKeyboardMove, true);
  if (StopCalculation() && displayBitmap_.IsValid()) {
    MoveStep(move->x(), move->y());
    RefreshToolWindows();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Status bar

void CZephonView::ShowPaneText(const QString& text) {
  if (CMainFrame* frame = CMainFrame::Instance()) {
    frame->statusBar()->showMessage(text);
    frame->statusBar()->repaint();
  }
}

void CZephonView::ShowSizeOrPaused() {
  CMainFrame* frame = CMainFrame::Instance();
  const CZephonDoc* doc = GetDocument();
  if (!frame || !doc) return;
  if (doc->IsPaused()) {
    frame->ShowPausedPane();
  } else {
    const QSize shown = SizeShown(displayBitmap_.width, displayBitmap_.height);
    frame->ShowSizePane(shown.width(), shown.height());
  }
}

}  // namespace app

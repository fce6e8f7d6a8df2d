/*
 * Turns mouse, wheel and keyboard input into changes of the document's location and keeps the
 * window's picture in step while worker threads calculate. A change typically stops the
 * calculation, saves an undo step, shows a preview made from the old pixels, alters the document
 * and restarts the calculation. Workers paint into displayBitmap_ and report finished rectangles
 * to the sink, which queues events for the user-interface thread; previews go into the separate
 * screen_. The document holds pointers to the view and its bitmap, so the calculation must be
 * stopped before either is replaced or destroyed.
 */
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
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/MouseActionTable.h"
#include "app/SaveBitmapOnly.h"
#include "app/ViewNotices.h"
#include "app/view/ViewLogic.h"
#include "engine/IterDataBase.h"
#include "engine/PluginInterface.h"
#include "engine/VariousSettings.h"
#include "framework/EventTrace.h"
#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/CommandActions.h"
#include "framework/ui/MainFrame.h"
#include "framework/ui/UserInterfaceThread.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/VarlowDialog.h"
#include "platform/Assert.h"

namespace app::view {

namespace {

constexpr const char* kAccuracyMessage =
    "You have reached the accuracy limits of this fractal plug-in.\nFurther zooming will not be "
    "allowed, to avoid degrading the image quality.";

// Every open view, in the order they were made; user-interface thread only.
std::vector<CZephonView*>& AllViews() {
  // Built on first use, so the list exists whatever the order in which static objects are made.
  static std::vector<CZephonView*> views;
  return views;
}

// Gives each combination of the three keys its own entry from 0 to 7 in a mouse action table: Ctrl
// with Shift is 2 + 1 = 3, Alt alone is 4, no key is 0.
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

// The release here pairs with the acquire in TakeFromWorker on the same event address, which shows
// the thread sanitizer that the event queue orders the two threads. In other builds this is a
// plain post. The event must come from new, because the queue takes ownership and deletes it.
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
  // Registered once; the initialization of a local static is thread-safe, so a worker may be the
  // first to ask.
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

// Gathers rectangles under the lock and posts a single event for them; further calls add to the
// list without posting until Take has emptied it. This keeps many small blocks from flooding the
// event queue.
void CZephonView::RepaintSink::invalidate(const framework::PixelRect& rect, bool /*erase*/) {
  // Nothing is erased: the picture covers the whole window.
  const QRect area(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
  // The right and bottom edges are exclusive while QRect's corners are inclusive: left 0 and right
  // 10 become 0 to 9, a width of 10. With left equal to right the width is 0 and the rectangle is
  // dropped.
  if (area.isEmpty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (dirty_.size() < kMaxRects) {
    dirty_.push_back(area);
  } else {
    // A full list is folded into one bounding rectangle in its first entry. That may repaint more
    // than was changed, but it loses nothing and bounds the list's length.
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

// Paints at once instead of through the queued event, so it touches the widget directly and is
// bound to the user-interface thread.
void CZephonView::RepaintSink::updateNow() {
  KELVANE_ASSERT(framework::ui::OnUserInterfaceThread());
  view_->OnSinkRepaint();
  view_->RepaintNow();
}

QRegion CZephonView::RepaintSink::Take() {
  std::vector<QRect> taken;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Cleared under the same lock that empties the list: a rectangle added after this finds
    // posted_ false and posts a new event, so none is left waiting without one.
    posted_ = false;
    // The swap keeps the lock short; the slower region building below runs without holding up the
    // workers.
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
  // Prepares a 4-byte image as large as the picture and opens a painter on it. The image is kept
  // between previews and made anew when the size differs. If the picture is invalid or the image
  // cannot be made, there is no painter and dc() returns null.
  MandBitmap& bitmap = view.displayBitmap_;
  if (!bitmap.IsValid()) return;
  if (!view.screen_.IsValid() || view.screen_.width != bitmap.width ||
      view.screen_.height != bitmap.height) {
    if (!view.screen_.Create(bitmap.width, bitmap.height, 4)) return;
  }
  bitmapPainter_ = std::make_unique<framework::ui::BitmapPainter>(view.screen_);
  // An inactive painter is dropped, so that dc() gives null rather than a painter that cannot
  // draw.
  if (!bitmapPainter_->IsActive()) bitmapPainter_.reset();
}

CZephonView::PreviewPainter::~PreviewPainter() = default;

QPainter* CZephonView::PreviewPainter::dc() {
  return bitmapPainter_ ? &bitmapPainter_->Painter() : nullptr;
}

// Uses repaint rather than update, so the preview is on the window before the caller goes on to
// change the document or draw the next animation step. The two flags tell the paint code what to
// show.
void CZephonView::Present(bool withOverlays) {
  if (!screen_.IsValid()) return;
  previewShown_ = true;
  previewOverlays_ = withOverlays;
  repaint();
}

void CZephonView::EndPreview() {
  previewShown_ = false;
  // This only queues a paint: the preview stays on the window until the event loop runs or the
  // caller uses RepaintNow.
  update();
}

void CZephonView::RepaintNow() {
  if (isVisible()) repaint();
}

// ---------------------------------------------------------------------------
// Life

CZephonView::CZephonView(framework::ui::Document* document, QWidget* parent)
    : framework::ui::View(document, parent) {
  // Qt no longer fills the background before a paint event, which avoids flicker but obliges the
  // painting to cover the whole window.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Moves without a button reach the view too: the status window shows the
  // point and count under the mouse.
  setMouseTracking(true);
  AllViews().push_back(this);
  if (CZephonDoc* doc = GetDocument()) {
    // The document now refers to this view and to a member of it; the destructor takes both
    // pointers back.
    doc->SetViewHooks(this);
    doc->SetDisplayBitmap(&displayBitmap_);
  }
  AddCommands();
  if (ViewCommandInstaller install = GetViewCommandInstaller()) install(*this);
  AddViewShortcuts();
  secondTimer_.start(kSecondTimerMs, this);
  InvalidateLocationViews();
}

CZephonView::~CZephonView() {
  secondTimer_.stop();
  // A running drag was made with a reference to this view, so it goes while the view is still
  // whole.
  drag_.reset();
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
  // The remaining views that show locations are repainted, now that this one has left the list.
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
  // The value is 1 when no view is left and 0 otherwise.
  Notices().Post({Notice::kViewClosing, this, views.empty() ? 1.0 : 0.0});
}

int CZephonView::ViewCount() {
  return int(AllViews().size());
}

const std::vector<CZephonView*>& CZephonView::Views() {
  return AllViews();
}

CZephonDoc* CZephonView::GetDocument() const {
  // The cast is unchecked: the view must be made with a CZephonDoc or with none. A null document
  // stays null.
  return static_cast<CZephonDoc*>(framework::ui::View::GetDocument());
}

engine::IterDataBase* CZephonView::Grid() const {
  const CZephonDoc* doc = GetDocument();
  return doc ? doc->Grid() : nullptr;
}

double CZephonView::MaxZoomCount() const {
  CZephonDoc* doc = GetDocument();
  // Needs a document, for it is used without a test. The mask keeps the index within the two
  // settings, 0 and 1.
  const engine::PluginInfo& info = *doc->GetCalculator().info;
  return info.modeSettings[info.mode & 1].maxZoomCount;
}

QPoint CZephonView::Centre() const {
  return QPoint(displayBitmap_.width / 2, displayBitmap_.height / 2);
}

QSize CZephonView::PictureSizeFor(int width, int height) const {
  const CZephonDoc* doc = GetDocument();
  const engine::IterDataBase* grid = doc ? doc->Grid() : nullptr;
  // Without a fixed virtual screen the picture simply fills the window, and an empty size is
  // handed back unchanged.
  if (!grid || !grid->VirtualScreen() || width <= 0 || height <= 0) return QSize(width, height);
  const int64_t gridWidth = std::max(grid->Width(), 1);
  const int64_t gridHeight = std::max(grid->Height(), 1);
  // The larger of the two fits that stays inside the window, rounded.
  if (int64_t(width) * gridHeight <= int64_t(height) * gridWidth) {
    // Window 600 by 400 with a grid of 1000 by 500: 600 * 500 is not above 400 * 1000, so the
    // width decides and the height is (600000 + 1000) / 2000 = 300. Adding half the divisor rounds
    // to the nearest pixel, and the 64-bit products cannot overflow.
    const int64_t h = (int64_t(width) * gridHeight * 2 + gridWidth) / (gridWidth * 2);
    return QSize(width, int(std::clamp<int64_t>(h, 1, height)));
  }
  // Here the height decides: the same grid in a window of 600 by 200 gives (400000 + 500) / 1000 =
  // 400 pixels of width. The clamp keeps at least one pixel for very narrow grids.
  const int64_t w = (int64_t(height) * gridWidth * 2 + gridHeight) / (gridHeight * 2);
  return QSize(int(std::clamp<int64_t>(w, 1, width)), height);
}

QPoint CZephonView::PictureOrigin() const {
  if (!VirtualScreen() || !displayBitmap_.IsValid()) return QPoint();
  // Centres the picture: a window 640 wide with a picture of 600 leaves 20 on each side. A picture
  // larger than the window, as can happen during a resize, starts at 0 instead of a negative
  // position.
  return QPoint(std::max((width() - displayBitmap_.width) / 2, 0),
                std::max((height() - displayBitmap_.height) / 2, 0));
}

QRect CZephonView::PictureRect() const {
  return QRect(PictureOrigin(), QSize(displayBitmap_.width, displayBitmap_.height));
}

QPoint CZephonView::ToPicture(QPointF windowPoint) const {
  // The result is not clamped, so a point in the margin beside the picture gives a negative or too
  // large coordinate.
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
  // After a move outside the picture the nearest edge pixel is used. The inner max keeps the
  // clamp's range valid for an empty bitmap, which yields 0.
  const QPoint p = cursor_;
  return QPoint(std::clamp(p.x(), 0, std::max(displayBitmap_.width - 1, 0)),
                std::clamp(p.y(), 0, std::max(displayBitmap_.height - 1, 0)));
}

// ---------------------------------------------------------------------------
// The zoom engine

engine::HomeWork* CZephonView::StopCalculation() {
  // A null result means that there is no document, which callers use as their test before they
  // change anything.
  CZephonDoc* doc = GetDocument();
  if (!doc) return nullptr;
  doc->StopCalculation();
  return &doc->GetHomeWork();
}

void CZephonView::ShowAccuracyMessage() {
  framework::ui::ShowMessage(kAccuracyMessage, framework::ui::MessageIcon::kWarning, this);
}

// Moves the location by the factor and animates the change. PlanZoom may refuse the zoom or alter
// its factor near the limits, so everything after the plan works with the planned factor.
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
  // Read before the zoom changes the grid; it serves the trace event below.
  const double percentDone = doc->Grid()->FractionDone() * 100;
  const ZoomPlan plan = PlanZoom(factor, location.zoomCount, MaxZoomCount());
  if (!plan.change) {
    if (plan.showLimitMessage) ShowAccuracyMessage();
    return;
  }
  const double used = plan.factor;
  // Saved before ZoomRect moves the location, so that undo leads back to the present place.
  location.PushUndo(used > 1 ? engine::kUndoZoomIn : engine::kUndoZoomOut, false);
  if (StopCalculation()) {
    doc->ZoomRect(srcX, srcY, dstX, dstY, used, true);
    if (framework::EtwIsEnabled(framework::EtwMainProvider, framework::kEtwNormalFrequency))
      framework::EtwWriteMagnificationChange(float(location.zoomCount), float(percentDone));
    RepaintNow();
    const bool keepTime = used == 2.0;
    // Zooming in by 2 fills the new picture from half the old width and half the old height, 0.5 *
    // 0.5 = 0.25 of its area. For other factors the time spent is not kept and the fraction is 1.
    const double fraction = keepTime ? 0.25 : 1.0;
    const auto present = [this] { Present(); };
    // The workers paint into the picture during the animation.
    std::shared_mutex* paintLock = &doc->Grid()->PaintLock();
    if (displayBitmap_.PrepareZoom(srcX, srcY, dstX, dstY, used)) {
      // The workers already calculate while the animation runs from the copy.
      doc->RestartCalculation(keepTime, fraction);
      {
        // The braces end the painter on the preview image before the preview is taken down.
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
        // Without the copy the animation needs the picture itself, so the calculation restarts
        // after it; restarting earlier would let workers paint over what is being animated.
        PreviewPainter dc(*this);
        AnimateZoom(displayBitmap_, dc.dc(), present, srcX, srcY, dstX, dstY, used, true, wheel,
                    paintLock);
      }
      EndPreview();
      doc->RestartCalculation(keepTime, fraction);
      RefreshToolWindows();
    }
  }
  // Shown last, so a zoom that was shortened to the limit is carried out before the message asks
  // for attention.
  if (plan.showLimitMessage) ShowAccuracyMessage();
}

void CZephonView::AnimateMovieZoom(int srcX, int srcY, int dstX, int dstY) {
  // Just the pictures of a zoom in by 2: neither the location nor the calculation is touched here,
  // which is left to the caller. Workers may be painting, so the grid's lock goes along when there
  // is a document.
  CZephonDoc* doc = GetDocument();
  {
    PreviewPainter dc(*this);
    AnimateZoom(
        displayBitmap_, dc.dc(), [this] { Present(); }, srcX, srcY, dstX, dstY, 2.0, true, false,
        doc ? &doc->Grid()->PaintLock() : nullptr);
  }
  EndPreview();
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
  // The plan may have cut the change down to what the limits allow; from here on the planned power
  // counts.
  power = plan.power;
  StopCalculation();
  location.PushUndo(engine::kUndoChangeNumZooms, false);
  // The preview scales by 2 to the power about the centre, so a power of 3 enlarges 8 times. At 10
  // the scale would be 1024 or 1/1024, where the old pixels show nothing useful, and the picture
  // is cleared instead.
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
    // Drawn from the old pixels, before the grid and the location change.
    displayBitmap_.PreviewRotate(dc.dc(), angle, true);
  }
  Present();
  EndPreview();
  // The cells were calculated for the old angle and do not fit the turned location, so the
  // calculation starts from nothing and keeps no time.
  doc->Grid()->Clear();
  doc->Location().Rotate(angle);
  doc->RestartCalculation(false, 1.0);
  RefreshToolWindows();
}

void CZephonView::OnResetZoom() {
  CZephonDoc* doc = GetDocument();
  // This also covers a missing document, so doc needs no test of its own below.
  if (!StopCalculation()) return;
  {
    PreviewPainter dc(*this);
    displayBitmap_.ClearAndDraw(dc.dc());
  }
  Present();
  EndPreview();
  // Must come before ResetLocation, which would otherwise leave undo with the reset place.
  doc->Location().PushUndo(engine::kUndoReset, false);
  doc->ResetLocation();
  doc->RestartCalculation(false, 1.0);
  StatusSetRotation(doc->Location().rotation);
  RefreshToolWindows();
}

double CZephonView::ValidFraction(int dx, int dy) const {
  if (displayBitmap_.width <= 0 || displayBitmap_.height <= 0) return 0.0;
  // The qualifier is needed: the member's own name hides the free function of the same name.
  return view::ValidFraction(displayBitmap_.width, displayBitmap_.height, dx, dy);
}

void CZephonView::StatusSetRotation(double radians) {
  Notices().Post({Notice::kRotation, this, radians});
}

void CZephonView::RefreshToolWindows() {
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  Notices().Post({Notice::kLocation, this});
  InvalidateLocationViews();
  StatusSetRotation(doc->Location().rotation);
  BuildGrid();
}

int CZephonView::WantedDepth() const {
  const CZephonDoc* doc = GetDocument();
  if (!doc) return 1;
  // The result is in bytes per pixel. The condition is the whole expression before the question
  // mark: antialiasing or true colour alone is enough for 4, since blended colours do not fit an
  // 8-bit palette.
  return doc->Grid()->GetAntialias() != 1 || doc->IsTrueColour() ? 4 : 1;
}

void CZephonView::RecreateBitmap(int width, int height, int depth) {
  CZephonDoc* doc = GetDocument();
  // The workers must be out of the bitmap before its pixels go.
  if (doc) doc->StopCalculation();
  // The preview image is freed below, so painting must no longer choose it. The next
  // PreviewPainter makes one in the new size.
  previewShown_ = false;
  displayBitmap_.Create(width, height, depth);
  screen_.Free();
  // Told again after the pixels were replaced, so the document works with the new ones.
  if (doc) doc->SetDisplayBitmap(&displayBitmap_);
}

void CZephonView::SetGridSize(int width, int height) {
  // Remembered before it is cleared, because the early return below needs to know whether a
  // stretched picture is on the window.
  const bool wasPending = resizePending_;
  resizePending_ = false;
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  // An empty window still gets a picture of one pixel, so later divisions by its size stay valid.
  if (width <= 0 || height <= 0) width = height = 1;
  const QSize picture = PictureSizeFor(width, height);
  width = picture.width();
  height = picture.height();
  const int depth = WantedDepth();
  // With size and depth unchanged the pixels and cells stay in use, and the calculation goes on
  // with its time kept.
  if (displayBitmap_.IsValid() && displayBitmap_.width == width &&
      displayBitmap_.height == height && displayBitmap_.bytesPerPixel == depth) {
    // The window showed the picture stretched, without its overlays.
    if (wasPending) update();
    doc->RestartCalculation(true, 1.0);
    return;
  }
  // Read before SetGridSize, which may change them, for the comparison that follows.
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
  // This stops the calculation and nothing here restarts it; the caller has to do so to fill the
  // new pixels.
  RecreateBitmap(displayBitmap_.width, displayBitmap_.height, WantedDepth());
  update();
}

// ---------------------------------------------------------------------------
// Mouse actions

void CZephonView::BeginMouseAction(QPoint point, bool right, Qt::KeyboardModifiers modifiers) {
  // A second button press during a drag cancels the drag and starts no new one.
  if (drag_) {
    CancelMouseAction();
    return;
  }
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  const MouseActionTable& table = right ? RightMouseActions : LeftMouseActions;
  cursor_ = point;
  // Make may return null, in which case the press starts no drag.
  drag_ = ViewDrag::Make(table.actions[ActionIndex(modifiers)], *this);
  if (drag_) drag_->Press(point, modifiers);
  MarkColourUnder(*doc, point);
}

void CZephonView::MarkColourUnder(CZephonDoc& doc, QPoint point) {
  int index = 0;
  if (displayBitmap_.IsValid() && point.x() >= 0 && point.y() >= 0 &&
      point.x() < displayBitmap_.width && point.y() < displayBitmap_.height) {
    // Scales picture pixels to grid cells: x = 300 in a picture 600 wide over a grid of 1200 gives
    // cell 600. The product is taken in 64 bits so that large grids do not overflow it.
    const int gx = int(int64_t(point.x()) * doc.Grid()->Width() / displayBitmap_.width);
    const int gy = int(int64_t(point.y()) * doc.Grid()->Height() / displayBitmap_.height);
    index = doc.Grid()->PaletteIndexAt(gx, gy);
    // A negative index means the grid has none for this cell. An 8-bit picture can still supply it
    // from its pixel; a true-colour one holds no index, so 0 is used, as for a point outside the
    // picture.
    if (index < 0) {
      index = displayBitmap_.bytesPerPixel == 1 ? displayBitmap_.GetPixelIndex(point.x(), point.y())
                                                : 0;
    }
  }
  Notices().Post({.what = Notice::kColourIndex, .view = this, .index = index});
}

void CZephonView::OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers) {
  cursor_ = point;
  if (drag_) drag_->Move(point, modifiers);
  Notices().Post({Notice::kCursor, this});
}

// The drag leaves the view before it ends: what it shows and builds at its
// end (the coordinate grid) is the view's own again, and an end reached
// again from within (a message box taking the focus) finds no drag.
void CZephonView::EndMouseAction() {
  if (!drag_) return;
  Notices().Post({.what = Notice::kColourIndex, .view = this, .index = -1});
  std::unique_ptr<ViewDrag> drag = std::move(drag_);
  drag->Release();
}

void CZephonView::CancelMouseAction() {
  if (!drag_) return;
  Notices().Post({.what = Notice::kColourIndex, .view = this, .index = -1});
  // Moved out first for the same reason as in EndMouseAction: a nested call finds drag_ empty and
  // returns.
  std::unique_ptr<ViewDrag> drag = std::move(drag_);
  drag->Cancel();
}

void CZephonView::OnJuliaTimer() {
  if (drag_) drag_->Tick();
}

const std::vector<QPoint>& CZephonView::PathPoints() const {
  // An empty list that outlives the call, so a reference can be returned without a path drag. A
  // reference to a drag's own points is good only while that drag lives.
  static const std::vector<QPoint> none;
  const auto* path = dynamic_cast<const CalcPathDrag*>(drag_.get());
  return path ? path->Points() : none;
}

// Shows the old picture shifted, then moves the document. With cells given, the document moves by
// exactly that many; otherwise it works the distance out from the pixels. The result is the move
// in the document's terms.
QPoint CZephonView::MoveBy(int dx, int dy, std::optional<QPoint> cells, bool withOverlays) {
  CZephonDoc* doc = GetDocument();
  {
    PreviewPainter dc(*this);
    displayBitmap_.PreviewScroll(dc.dc(), dx, dy);
  }
  Present(withOverlays);
  EndPreview();
  QPoint moved;
  if (cells) {
    doc->ScrollCells(cells->x(), cells->y());
    moved = *cells;
  } else {
    moved = doc->Scroll(dx, dy);
  }
  // The part of the picture that is still in view after the shift remains valid, so the time spent
  // is kept.
  doc->RestartCalculation(true, ValidFraction(dx, dy));
  return moved;
}

// ---------------------------------------------------------------------------
// What the drags ask of the view

void CZephonView::Preview(const std::function<void(QPainter*)>& draw) {
  {
    // The function gets a null painter when the preview image could not be made, and must allow
    // for it.
    PreviewPainter dc(*this);
    draw(dc.dc());
  }
  Present();
}

// A move drag shifts the overlays with the picture.
QPoint CZephonView::MoveStep(int dx, int dy, std::optional<QPoint> cells) {
  return MoveBy(dx, dy, cells, true);
}

void CZephonView::ShowZoomPane(double zoomCount) {
  if (MainWindow* frame = TheMainWindow()) frame->ShowZoomsPane(zoomCount);
}

void CZephonView::ShowAnglePane(double radians) {
  if (MainWindow* frame = TheMainWindow()) frame->ShowAnglePane(radians);
}

void CZephonView::RebuildGrid() {
  BuildGrid();
  update();
}

ExploredView* CZephonView::SeedView() const {
  return Notices().Seeds().seedView;
}

void CZephonView::DoubleClickAction(QPoint point, bool right, Qt::KeyboardModifiers modifiers) {
  if (drag_ || !displayBitmap_.IsValid()) return;
  const MouseActionTable& table = right ? RightMouseActions : LeftMouseActions;
  const int value =
      table.actions[modifiers & Qt::ShiftModifier ? kShiftDoubleClickEntry : kDoubleClickEntry];
  const DoubleClickZoom zoom = view::DoubleClickAction(value);
  if (!zoom.zoom) return;
  cursor_ = point;
  const QPoint centre = Centre();
  const QPoint clicked = CursorInBitmap();
  const QPoint source = zoom.aboutCentre ? centre : clicked;
  // With zoomDest at 1 the clicked point travels to the centre; otherwise source and destination
  // are the same and the point stays under the mouse.
  const QPoint destination =
      zoom.aboutCentre || engine::ProgramSettings().zoomDest == 1 ? centre : clicked;
  Zoom(source.x(), source.y(), destination.x(), destination.y(), zoom.factor, false);
  Notices().Post({Notice::kCursor, this});
}

void CZephonView::OnWheel(int delta, QPoint cursor) {
  const WheelStep step = AddWheelDelta(wheelRemainder_, delta);
  // Stored before the early return, so that small turns of a fine wheel add up to a step over
  // several events.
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
  // False tells the caller that the key moves nothing here. Once a move is known the result is
  // true, even if there is no picture to shift.
  if (!move) return false;
  doc->Location().PushUndo(engine::kUndoKeyboardMove, true);
  // The stop comes first in the condition, so the calculation halts before the picture's validity
  // is looked at.
  if (StopCalculation() && displayBitmap_.IsValid()) {
    MoveBy(move->x(), move->y(), std::nullopt, false);
    RefreshToolWindows();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Status bar

void CZephonView::ShowPaneText(const QString& text) {
  if (MainWindow* frame = TheMainWindow()) {
    frame->Frame().statusBar()->showMessage(text);
    // Painted at once, so the text appears even when the user-interface thread stays busy
    // afterwards.
    frame->Frame().statusBar()->repaint();
  }
}

void CZephonView::ShowSizeOrPaused() {
  MainWindow* frame = TheMainWindow();
  const CZephonDoc* doc = GetDocument();
  if (!frame || !doc) return;
  if (doc->IsPaused()) {
    frame->ShowPausedPane();
  } else {
    // With a virtual screen this is the grid's size, not that of the scaled picture.
    const QSize shown = SizeShown(displayBitmap_.width, displayBitmap_.height);
    frame->ShowSizePane(shown.width(), shown.height());
  }
}

}  // namespace app::view

// CZephonView: drawing, the window's events and messages, and the commands.
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cstdint>
#include <shared_mutex>
#include <vector>

#include "app/AppEvents.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/PaletteEditorRoute.h"
#include "app/SaveBitmapOnly.h"
#include "app/ToolWindows.h"
#include "app/ViewNotices.h"
#include "app/view/CZephonView.h"
#include "app/view/ProjectSettings.h"
#include "engine/IterDataBase.h"
#include "engine/VariousSettings.h"
#include "framework/EventTrace.h"
#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/CommandActions.h"
#include "framework/ui/MainFrame.h"

namespace app::view {

namespace {

// The key flags of an input event: Shift, Ctrl and Alt as bits 0 to 2.
uint32_t InputFlags(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1u : 0u) | (modifiers & Qt::ControlModifier ? 2u : 0u) |
         (modifiers & Qt::AltModifier ? 4u : 0u);
}

bool InputTraced(uint64_t keyword = framework::kEtwNormalFrequency) {
  return framework::EtwIsEnabled(framework::EtwInputProvider, keyword);
}

// The middle button does what the left one does with Alt held (set the Julia
// seed, unless the user chose otherwise): many window managers take Alt with a
// click or a drag for moving the window, and leave the middle button alone.
bool ActsAsAltLeft(const QMouseEvent& event) {
  return event.button() == Qt::MiddleButton;
}

bool StartsMouseAction(const QMouseEvent& event) {
  return event.button() == Qt::LeftButton || event.button() == Qt::RightButton ||
         ActsAsAltLeft(event);
}

Qt::KeyboardModifiers ActionModifiers(const QMouseEvent& event) {
  return ActsAsAltLeft(event) ? event.modifiers() | Qt::AltModifier : event.modifiers();
}

void TraceButton(framework::EtwEventId id, const QMouseEvent& event, bool doubleClick) {
  if (!InputTraced()) return;
  const bool right = event.button() == Qt::RightButton;
  const int32_t type =
      doubleClick ? (right ? framework::kEtwRightDoubleClick : framework::kEtwLeftDoubleClick)
                  : (right ? framework::kEtwRightButton : framework::kEtwLeftButton);
  const QPoint p = event.position().toPoint();
  framework::EtwWriteMouseButton(id, type, InputFlags(event.modifiers()), p.x(), p.y());
}

int ClampLimit(int64_t n) {
  return int(std::clamp<int64_t>(n, 0, CZephonView::kMaxIterationLimit));
}

// Shift as it was for the input being handled (the key or click that runs a
// command), not as it is now: a quick "+" has let go of Shift before its
// shortcut runs.
bool ShiftDown() {
  return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

bool IsJulia(CZephonDoc& doc) {
  return doc.GetCalculator().info->mode & 1;
}

ViewGeometry GeometryOf(CZephonView& view) {
  ViewGeometry geometry;
  geometry.width = view.DisplayBitmap().width;
  geometry.height = view.DisplayBitmap().height;
  if (CZephonDoc* doc = view.GetDocument()) {
    geometry.gridWidth = doc->Grid()->Width();
    geometry.gridHeight = doc->Grid()->Height();
  }
  return geometry;
}

// The document of every open view, each once, in the order of the views.
std::vector<std::pair<CZephonDoc*, CZephonView*>> OpenDocuments() {
  std::vector<std::pair<CZephonDoc*, CZephonView*>> documents;
  for (CZephonView* view : CZephonView::Views()) {
    CZephonDoc* doc = view->GetDocument();
    if (!doc) continue;
    const bool known = std::any_of(documents.begin(), documents.end(),
                                   [doc](const auto& entry) { return entry.first == doc; });
    if (!known) documents.emplace_back(doc, view);
  }
  return documents;
}

// Black over the window's client area outside the picture's rectangle.
void FillAround(QPainter& painter, const QRect& client, const QRect& picture) {
  const QRegion outside = QRegion(client).subtracted(QRegion(picture));
  for (const QRect& r : outside) painter.fillRect(r, Qt::black);
}

// What a frame not yet shown will put around its view: the borders of its
// style and its title bar.
QSize FrameDecorations(const QWidget& frame) {
  const QStyle* style = frame.style();
  const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &frame);
  const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &frame);
  return QSize(2 * border, title + border);
}

CZephonDoc* ActiveDocument() {
  MainWindow* frame = TheMainWindow();
  return frame ? dynamic_cast<CZephonDoc*>(frame->Frame().GetActiveDocument()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Drawing

void CZephonView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  OnDraw(painter);
}

void CZephonView::OnDraw(QPainter& painter) {
  framework::EtwRenderFrameMark();
  CZephonDoc* doc = GetDocument();
  const int width = displayBitmap_.width;
  const int height = displayBitmap_.height;
  const QRect client = rect();
  {
    // Workers paint blocks under the grid's paint lock, shared; the pixels
    // are read whole under it.
    std::shared_mutex* paintLock = doc ? &doc->Grid()->PaintLock() : nullptr;
    std::unique_lock<std::shared_mutex> hold;
    if (paintLock && !previewShown_) hold = std::unique_lock<std::shared_mutex>(*paintLock);
    framework::AbstractBitmap& shown =
        previewShown_ ? static_cast<framework::AbstractBitmap&>(screen_) : displayBitmap_;
    if (resizePending_ && width > 0 && height > 0) {
      // The old picture stretched to the new size until the grid follows,
      // keeping its aspect; a virtual screen fitted whole.
      QRect target(0, 0, int(int64_t(pendingHeight_) * width / height), pendingHeight_);
      if (VirtualScreen()) target.setSize(PictureSizeFor(pendingWidth_, pendingHeight_));
      target.moveTo((pendingWidth_ - target.width()) / 2, (pendingHeight_ - target.height()) / 2);
      framework::ui::StretchDrawClipped(shown, painter, target.x(), target.y(), target.width(),
                                        target.height(), 0, 0, width, height);
      FillAround(painter, client, target);
    } else {
      const QRect picture = PictureRect();
      if (shown.IsValid())
        framework::ui::DrawPart(shown, painter, picture.x(), picture.y(), width, height, 0, 0);
      // A window larger than the picture shows black beyond it.
      FillAround(painter, client, picture);
    }
  }
  if (!doc || !doc->OverlaysAllowed()) return;
  // The overlays mark where the plane's points are now: over a scaled,
  // rotated or animated preview they would stand at the wrong places.
  if (previewShown_ && !previewOverlays_) return;

  const engine::FractalLocation& location = doc->Location();
  const ViewGeometry geometry = GeometryOf(*this);
  CZephonDoc* active = ActiveDocument();
  painter.translate(PictureOrigin());
  const auto documents = OpenDocuments();
  if (!resizePending_) {
    if (doc->ShowsLocation()) {
      for (const auto& [other, view] : documents) {
        if (other == doc || other == active) continue;
        DrawLocationOutline(painter, location, geometry, other->Location(), false);
      }
      if (active && active != doc)
        DrawLocationOutline(painter, location, geometry, active->Location(), true);
    }
    if (doc->ShowsCoordinateGrid()) {
      DrawGridLines(painter, gridLines_, drag_ ? drag_->GridOffset() : QPoint(), !ShiftDown());
    }
  }
  if (!IsJulia(*doc) && Notices().Seeds().shown) {
    for (const auto& [other, view] : documents) {
      if (other == active || !IsJulia(*other)) continue;
      DrawJuliaSeedMarker(painter, location, geometry, other->Location().juliaX,
                          other->Location().juliaY, false);
    }
    if (active && IsJulia(*active))
      DrawJuliaSeedMarker(painter, location, geometry, active->Location().juliaX,
                          active->Location().juliaY, true);
  }
  if (drag_) drag_->Paint(painter);
}

void CZephonView::OnSinkRepaint() {
  const QRegion dirty = sink_.Take();
  if (dirty.isEmpty()) return;
  if (resizePending_) {
    // The picture is stretched: any change moves everywhere.
    update();
    return;
  }
  if (previewShown_ && screen_.IsValid()) {
    // Blocks finished over a preview show through it, as they would on a
    // window the preview was drawn on.
    CZephonDoc* doc = GetDocument();
    std::unique_lock<std::shared_mutex> hold;
    if (doc) hold = std::unique_lock<std::shared_mutex>(doc->Grid()->PaintLock());
    framework::ui::BitmapPainter onScreen(screen_);
    if (onScreen.IsActive()) {
      for (const QRect& r : dirty) {
        framework::ui::DrawPart(displayBitmap_, onScreen.Painter(), r.x(), r.y(), r.width(),
                                r.height(), r.x(), r.y());
      }
    }
  }
  update(dirty.translated(PictureOrigin()));
}

void CZephonView::BuildGrid() {
  if (drag_ && drag_->HoldsGrid()) return;
  gridLines_.clear();
  CZephonDoc* doc = GetDocument();
  if (!doc || displayBitmap_.width <= 1 || displayBitmap_.height <= 1 ||
      !doc->ShowsCoordinateGrid())
    return;
  gridLines_ = BuildGridLines(doc->Location(), GeometryOf(*this));
  // The old lines may already be on the window.
  update();
}

void CZephonView::InvalidateLocationViews() {
  for (const auto& [doc, view] : OpenDocuments()) {
    if (!doc->ShowsLocation()) continue;
    for (framework::ui::View* each : doc->GetViews()) each->update();
  }
  InvalidateJuliaSeedMarkers();
}

void CZephonView::InvalidateJuliaSeedMarkers() {
  for (const auto& [pointDoc, pointView] : OpenDocuments()) pointView->InvalidateOwnSeedMarkers();
}

void CZephonView::InvalidateOwnSeedMarkers() {
  CZephonDoc* doc = GetDocument();
  if (!Notices().Seeds().shown || !doc || IsJulia(*doc)) return;
  const ViewGeometry geometry = GeometryOf(*this);
  for (const auto& [juliaDoc, juliaView] : OpenDocuments()) {
    if (!IsJulia(*juliaDoc)) continue;
    UpdatePicture(JuliaSeedMarkerRect(doc->Location(), geometry, juliaDoc->Location().juliaX,
                                      juliaDoc->Location().juliaY));
  }
}

void CZephonView::OnNotice(const ViewNotice& notice) {
  if (notice.what == Notice::kPalette) {
    OnPaletteChanged();
  } else if (notice.what == Notice::kSeedMarkers) {
    InvalidateOwnSeedMarkers();
  }
}

// ---------------------------------------------------------------------------
// Events

bool CZephonView::event(QEvent* event) {
  TakeFromWorker(event);
  const QEvent::Type type = event->type();
  if (type == kUwmCalculationDone) {
    OnCalculationDone();
    return true;
  }
  if (type == kUwmRefreshToolWindows) {
    RefreshToolWindows();
    return true;
  }
  if (type == kUwmRealisePalette) {
    // Colours come from the shared palette at every paint: nothing to realise.
    return true;
  }
  if (type == kUwmSetIterationLimit) {
    SetIterationLimit(static_cast<ViewMessage*>(event)->wParam);
    return true;
  }
  if (type == kUwmShowIterationLimit) {
    const auto* message = static_cast<ViewMessage*>(event);
    ShowIterationLimit(ClampLimit(message->wParam), message->lParam);
    return true;
  }
  if (type == kUwmEnterSizeMove) {
    OnEnterSizeMove();
    return true;
  }
  if (type == kUwmExitSizeMove) {
    OnExitSizeMove();
    return true;
  }
  if (type == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const CZephonDoc* doc = GetDocument();
    const std::optional<GridToolTip> tip = doc && doc->ShowsCoordinateGrid()
                                               ? GridToolTipAt(gridLines_, ToPicture(help->pos()))
                                               : std::nullopt;
    if (tip) {
      QToolTip::showText(help->globalPos(), tip->text, this, tip->box.translated(PictureOrigin()));
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  if (type == SinkRepaintType()) {
    OnSinkRepaint();
    return true;
  }
  return framework::ui::View::event(event);
}

void CZephonView::resizeEvent(QResizeEvent* event) {
  framework::ui::View::resizeEvent(event);
  if (sizeCorrections_ > 0) {
    // The frame first lays the view out by a guess of its decorations; the
    // grid of an opened picture (perhaps of hours of calculation) must not
    // follow that guess.
    framework::ui::ChildFrame* frame = GetParentFrame();
    if (event->size() == wantedSize_ || !frame || frame->isMaximized()) {
      sizeCorrections_ = 0;
    } else {
      --sizeCorrections_;
      frame->resize(frame->size() + (wantedSize_ - event->size()));
      // The frame answers at once; a later size is the user's or the work
      // area's (Cascade fitting the window into the area), not a guess.
      QMetaObject::invokeMethod(
          this, [this] { sizeCorrections_ = 0; }, Qt::QueuedConnection);
      return;
    }
  }
  FollowSize(event->size());
}

void CZephonView::FollowSize(QSize size) {
  int width = size.width();
  int height = size.height();
  // A minimised frame, or one collapsed to its title, shows none of the
  // picture: the picture keeps its size (and its calculation) until the
  // view can be seen again.
  const framework::ui::ChildFrame* frame = GetParentFrame();
  if (width <= 0 || height <= 0 || (frame && (frame->isMinimized() || frame->isShaded()))) return;
  // Nor does one behind a maximised window; it follows its window once the
  // arrangement uncovers it.
  if (frame && !frame->isMaximized() && (sizeHeld_ || frame->IsCoveredByMaximised())) {
    sizeHeld_ = true;
    return;
  }
  sizeHeld_ = false;
  StopCalculation();
  if (MainWindow* frame = TheMainWindow()) {
    const QRect area = frame->GetCalcClientRect(this);
    if (area.width() > 0 && area.height() > 0) {
      width = area.width();
      height = area.height();
    }
  }
  resizePending_ = true;
  pendingWidth_ = width;
  pendingHeight_ = height;
  // No paint here: a window painted while the frames around it are being
  // moved and sized leaves pieces of their old places on the screen. The
  // new picture paints once the resize is over.
  if (!inSizingLoop_) SetGridSize(pendingWidth_, pendingHeight_);
  if (MainWindow* frame = TheMainWindow()) {
    const QSize shown = SizeShown(width, height);
    frame->ShowSizePane(shown.width(), shown.height());
  }
  Notices().Post({Notice::kSize, this});
}

void CZephonView::HoldFrameSize() {
  sizeHeld_ = true;
}

void CZephonView::FollowFrameSize() {
  const framework::ui::ChildFrame* frame = GetParentFrame();
  if (!sizeHeld_ || (frame && frame->IsCoveredByMaximised())) return;
  sizeHeld_ = false;
  FollowSize(size());
}

void CZephonView::OnEnterSizeMove() {
  inSizingLoop_ = true;
}

void CZephonView::OnExitSizeMove() {
  inSizingLoop_ = false;
  if (resizePending_) SetGridSize(pendingWidth_, pendingHeight_);
}

void CZephonView::mousePressEvent(QMouseEvent* event) {
  TraceButton(framework::kEtwMouseDown, *event, false);
  if (StartsMouseAction(*event))
    BeginMouseAction(ToPicture(event->position()), event->button() == Qt::RightButton,
                     ActionModifiers(*event));
  framework::ui::View::mousePressEvent(event);
}

void CZephonView::mouseReleaseEvent(QMouseEvent* event) {
  TraceButton(framework::kEtwMouseUp, *event, false);
  if (StartsMouseAction(*event)) {
    cursor_ = ToPicture(event->position());
    EndMouseAction();
    Notices().Post({Notice::kCursor, this});
  }
  framework::ui::View::mouseReleaseEvent(event);
}

void CZephonView::mouseDoubleClickEvent(QMouseEvent* event) {
  TraceButton(framework::kEtwMouseDown, *event, true);
  // During an action the second click is only part of it.
  if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && !drag_) {
    DoubleClickAction(ToPicture(event->position()), event->button() == Qt::RightButton,
                      event->modifiers());
  }
  event->accept();
}

void CZephonView::mouseMoveEvent(QMouseEvent* event) {
  // Moves that queue up behind a slow one are dropped by the application's
  // compression of high-frequency events.
  if (InputTraced(framework::kEtwHighFrequency)) {
    const QPoint p = event->position().toPoint();
    framework::EtwWriteMouseMove(InputFlags(event->modifiers()), p.x(), p.y());
  }
  cursorInside_ = true;
  OnMouseMove(ToPicture(event->position()), event->modifiers());
  framework::ui::View::mouseMoveEvent(event);
}

void CZephonView::leaveEvent(QEvent* event) {
  cursorInside_ = false;
  Notices().Post({Notice::kCursor, this});
  framework::ui::View::leaveEvent(event);
}

void CZephonView::wheelEvent(QWheelEvent* event) {
  if (InputTraced()) {
    const QPoint p = event->position().toPoint();
    framework::EtwWriteMouseWheel(InputFlags(event->modifiers()), event->angleDelta().y(), p.x(),
                                  p.y());
  }
  OnWheel(event->angleDelta().y(), ToPicture(event->position()));
  event->accept();
}

void CZephonView::keyPressEvent(QKeyEvent* event) {
  if (InputTraced())
    framework::EtwWriteKeyDown(uint32_t(event->key()), uint32_t(std::max(event->count(), 1)),
                               InputFlags(event->modifiers()));
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  if (!OnKeyboardMove(event->key(), keypad, std::max(event->count(), 1), event->modifiers()))
    framework::ui::View::keyPressEvent(event);
}

void CZephonView::focusOutEvent(QFocusEvent* event) {
  framework::ui::View::focusOutEvent(event);
  EndMouseAction();
}

void CZephonView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == secondTimer_.timerId()) {
    OnSecondTimer();
  } else {
    framework::ui::View::timerEvent(event);
  }
}

void CZephonView::OnSecondTimer() {
  // Sampling the clock once a second keeps a long stop of the whole process
  // out of the calculation time.
  if (CZephonDoc* doc = GetDocument()) doc->GetHomeWork().GetElapsed();
}

// ---------------------------------------------------------------------------
// Messages

void CZephonView::OnCalculationDone() {
  CZephonDoc* doc = GetDocument();
  Notices().Post({Notice::kProgress, this});
  if (MainWindow* frame = TheMainWindow()) {
    frame->OnPercentTimer();
    frame->Frame().statusBar()->repaint();
  }
  // A movie made here takes the picture as its frame; the automatic
  // explorer steps from it otherwise.
  Notices().Post({Notice::kCalculationDone, this});
  // Resumes only when work remains (a stop may have retired it early).
  if (doc) doc->RestartCalculation(false, 1.0);
  if (doneHook_) doneHook_();
}

void CZephonView::SetIterationLimit(qint64 limit) {
  CZephonDoc* doc = GetDocument();
  if (!doc || limit == doc->Grid()->RequestedMaximum()) return;
  if (!StopCalculation()) return;
  const int before = doc->Grid()->RequestedMaximum();
  const bool recoloured =
      engine::SetMaxIterationsAndRecolour(ClampLimit(limit), &displayBitmap_, doc->Grid(), false);
  // The limit is saved with the document, and not on the undo path.
  if (doc->Grid()->RequestedMaximum() != before) doc->NoteUnsavedChange();
  if (recoloured) {
    EndPreview();
    RepaintNow();
  } else {
    // The grid has restarted its passes for the new limit.
    doc->RestartCalculation(true, 1.0);
  }
  Notices().Post({Notice::kLimit, this});
}

void CZephonView::ShowIterationLimit(int limit, qint64 /*lParam*/) {
  CZephonDoc* doc = GetDocument();
  // A picture read without its cells has nothing to recolour from.
  if (!doc || !displayBitmap_.IsValid() || !doc->Grid()->HasFirstCell()) return;
  doc->Grid()->ShowIterationLimit(limit, &displayBitmap_);
  EndPreview();
  RepaintNow();
}

void CZephonView::OnPaletteChanged() {
  update();
  CZephonDoc* doc = GetDocument();
  if (!doc || displayBitmap_.bytesPerPixel != 4) return;
  if (!StopCalculation()) return;
  const int limit = ClampLimit(doc->Grid()->RequestedMaximum());
  if (engine::SetMaxIterationsAndRecolour(limit, &displayBitmap_, doc->Grid(), true)) {
    EndPreview();
    RepaintNow();
  }
  doc->RestartCalculation(true, 1.0);
}

void CZephonView::OnInitialUpdate() {
  MainWindow* frame = TheMainWindow();
  if (!frame) return;
  connect(frame->Frame().GetMdiArea(), &QMdiArea::subWindowActivated, this,
          [this](QMdiSubWindow* window) {
            if (window && window == GetParentFrame()) OnActivateView();
          });
}

void CZephonView::OnActivateView() {
  CZephonDoc* doc = GetDocument();
  if (!doc) return;
  engine::FractalLocation& location = doc->Location();
  ShowSizeOrPaused();
  if (MainWindow* frame = TheMainWindow()) frame->ShowZoomsPane(location.zoomCount);
  Tools().BindView(this);
  StatusSetRotation(location.rotation);
  InvalidateLocationViews();
}

// ---------------------------------------------------------------------------
// What the document asks of its view

void CZephonView::SetViewClientSize(int width, int height) {
  QSize wanted(width, height);
  const QSize old = size();
  wantedSize_ = wanted;
  sizeCorrections_ = 3;
  updateGeometry();
  framework::ui::ChildFrame* frame = GetParentFrame();
  // A window reaching beyond the work area could not be reached, nor sized:
  // a larger picture opens in a window that fits, of the picture's
  // proportions, and shows it whole on a virtual screen.
  // A frame joins the work area only once its document is open.
  MainWindow* mainFrame = TheMainWindow();
  const QMdiArea* workArea = frame && frame->mdiArea() ? frame->mdiArea()
                             : mainFrame               ? mainFrame->Frame().GetMdiArea()
                                                       : nullptr;
  if (frame && workArea) {
    const QSize decorations = frame->isVisible() ? frame->size() - old : FrameDecorations(*frame);
    const QSize room = workArea->viewport()->size() - decorations;
    if (room.isValid() && (wanted.width() > room.width() || wanted.height() > room.height())) {
      wanted = wanted.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
      width = wanted.width();
      height = wanted.height();
      wantedSize_ = wanted;
      updateGeometry();
    }
  }
  // At once, so that the document sees the size it asked for even while the
  // frame is hidden and lays nothing out; a hidden widget hears of its new
  // size only when shown, so the grid follows here.
  resize(wanted);
  if (frame && frame->isMaximized()) return;
  if (!isVisible()) SetGridSize(width, height);
  if (!frame) return;
  if (frame->isVisible()) {
    frame->resize(frame->size() + (wanted - old));
  } else {
    frame->resize(frame->sizeHint());
  }
}

bool CZephonView::GetFrameSize(int* width, int* height) {
  const framework::ui::ChildFrame* frame = GetParentFrame();
  if (!frame) return false;
  *width = frame->width();
  *height = frame->height();
  return true;
}

bool CZephonView::IsFrameMaximisedOrMinimised() {
  const framework::ui::ChildFrame* frame = GetParentFrame();
  return frame && (frame->isMaximized() || frame->isMinimized());
}

void CZephonView::SetFrameSize(int width, int height) {
  framework::ui::ChildFrame* frame = GetParentFrame();
  if (!frame) return;
  frame->SetFrameSize(QSize(width, height));
  if (frame->isVisible()) return;
  // A hidden frame lays nothing out: the grid takes the client area the
  // frame will leave, so that a new document can take over its source's
  // picture; the first show corrects it if the guess was off.
  const QSize client = (QSize(width, height) - FrameDecorations(*frame)).expandedTo(QSize(1, 1));
  resize(client);
  SetGridSize(client.width(), client.height());
}

void CZephonView::ShowZoomCount(double zoomCount) {
  if (MainWindow* frame = TheMainWindow()) frame->ShowZoomsPane(zoomCount);
}

QSize CZephonView::sizeHint() const {
  return wantedSize_.isValid() ? wantedSize_ : framework::ui::View::sizeHint();
}

bool CZephonView::GetCalcClientSize(int* width, int* height) {
  QRect area = rect();
  if (MainWindow* frame = TheMainWindow()) area = frame->GetCalcClientRect(this);
  *width = std::max(area.width(), 1);
  *height = std::max(area.height(), 1);
  return true;
}

void CZephonView::UpdateAllViews() {
  EndPreview();
}

void CZephonView::RepaintFirstView() {
  EndPreview();
  RepaintNow();
}

// ---------------------------------------------------------------------------
// Printing

int CZephonView::GridWidth() const {
  const CZephonDoc* doc = GetDocument();
  return doc ? doc->Grid()->Width() : 0;
}

int CZephonView::GridHeight() const {
  const CZephonDoc* doc = GetDocument();
  return doc ? doc->Grid()->Height() : 0;
}

bool CZephonView::VirtualScreen() const {
  const CZephonDoc* doc = GetDocument();
  return doc && doc->Grid()->VirtualScreen();
}

void CZephonView::Draw(QPainter& painter) {
  // The page is laid out in grid pixels, and an antialiased grid has more of
  // them than the picture: the picture is stretched over the grid's area.
  const int width = displayBitmap_.width, height = displayBitmap_.height;
  const int gridWidth = GridWidth(), gridHeight = GridHeight();
  painter.save();
  if (width > 0 && height > 0 && gridWidth > 0 && gridHeight > 0)
    painter.scale(double(gridWidth) / width, double(gridHeight) / height);
  OnDraw(painter);
  painter.restore();
}

bool CZephonView::PaintWholeGrid(framework::AbstractBitmap& into) {
  CZephonDoc* doc = GetDocument();
  if (!doc || !into.IsValid()) return false;
  const engine::GridRect all{0, 0, GridWidth(), GridHeight()};
  doc->Grid()->PaintRect(all, 1, &into, nullptr, true);
  return true;
}

// ---------------------------------------------------------------------------
// Commands

void CZephonView::AddCommands() {
  const auto zoomAboutCentre = [this](double factor) {
    const QPoint centre = Centre();
    const bool shift = ShiftDown();
    Zoom(centre.x(), centre.y(), centre.x(), centre.y(), shift ? factor * factor : factor, false);
  };
  OnCommand(+Cmd::kZoomIn, [zoomAboutCentre] { zoomAboutCentre(2.0); });
  OnCommand(+Cmd::kZoomOut, [zoomAboutCentre] { zoomAboutCentre(0.5); });
  OnCommand(+Cmd::kZoomOutKey, [zoomAboutCentre] { zoomAboutCentre(0.5); });
  OnCommand(+Cmd::kZoomInAtCursor, [this] {
    if (!displayBitmap_.IsValid()) return;
    cursor_ = ToPicture(mapFromGlobal(QCursor::pos()));
    const QPoint source = CursorInBitmap();
    const QPoint destination = engine::ProgramSettings().zoomDest == 1 ? Centre() : source;
    Zoom(source.x(), source.y(), destination.x(), destination.y(), ShiftDown() ? 4.0 : 2.0, false);
  });
  OnCommand(+Cmd::kResetZoom, [this] { OnResetZoom(); });
  OnCommand(+Cmd::kCancelMouseAction, [this] { CancelMouseAction(); });

  OnCommand(+Cmd::kPause, [this] {
    CZephonDoc* doc = GetDocument();
    if (!doc) return;
    doc->TogglePause();
    Notices().Post({Notice::kPause, this, doc->IsPaused() ? 1.0 : 0.0});
    ShowSizeOrPaused();
  });
  OnUpdate(+Cmd::kPause, [this](framework::ui::CommandState& state) {
    const CZephonDoc* doc = GetDocument();
    state.SetCheck(doc && doc->IsPaused() ? 1 : 0);
  });

  OnCommand(+Cmd::kAntialiased, [this] {
    CZephonDoc* doc = GetDocument();
    // A stale shortcut may ask while the virtual screen is on.
    if (!doc || doc->Grid()->VirtualScreen()) return;
    StopCalculation();
    // Every cell of the new grid is new, so its clock starts at 0, also when
    // the resize below restarts the calculation keeping the time (a
    // true-colour picture keeps its size and depth) and the workers finish
    // before the restart that starts the clock again could.
    doc->GetHomeWork().SetElapsedPaused(0.0);
    if (doc->Grid()->GetAntialias() == 1) {
      doc->Grid()->SetAntialias(3);
    } else {
      doc->Grid()->SetAntialias(1);
      doc->SetTrueColour(false);
    }
    SetGridSize(displayBitmap_.width, displayBitmap_.height);
    doc->NoteUnsavedChange();
    doc->RestartCalculation(false, 1.0);
    RefreshToolWindows();
  });
  OnUpdate(+Cmd::kAntialiased, [this](framework::ui::CommandState& state) {
    const CZephonDoc* doc = GetDocument();
    state.SetCheck(doc && doc->Grid()->GetAntialias() != 1 ? 1 : 0);
    const bool virtualScreen = doc && doc->Grid()->VirtualScreen();
    state.Enable(doc && !virtualScreen);
    state.SetPrompt(virtualScreen ? kOffOnVirtualScreenPrompt : CommandPromptOf(Cmd::kAntialiased));
  });

  OnCommand(+Cmd::kSaveBitmapOnly, [this] {
    if (CZephonDoc* doc = GetDocument()) SaveBitmapOnly(this, *doc, displayBitmap_);
  });
  // Both read the picture as it stands, the calculation going on.
  OnCommand(+Cmd::kSaveAsWallpaper, [this] {
    if (CZephonDoc* doc = GetDocument())
      SaveAsWallpaper(this, displayBitmap_, &doc->Grid()->PaintLock());
  });
  OnCommand(+Cmd::kAdvancedSettings, [this] {
    if (CZephonDoc* doc = GetDocument()) RunAdvancedSettings(*doc);
  });
  OnCommand(+Cmd::kFilePrint, [this] { RunPrintDialog(*this); });
  OnCommand(+Cmd::kPrintPreview, [this] { RunPrintPreview(*this); });

  OnCommand(+Cmd::kPluginAbout, [this] {
    if (CZephonDoc* doc = GetDocument())
      doc->GetCalculator().ShowAbout(static_cast<QWidget*>(this));
  });
  OnUpdate(+Cmd::kPluginAbout, [this](framework::ui::CommandState& state) {
    const CZephonDoc* doc = GetDocument();
    state.Enable(doc && const_cast<CZephonDoc*>(doc)->GetCalculator().HasAbout());
  });
  OnCommand(+Cmd::kPluginSetup, [this] {
    CZephonDoc* doc = GetDocument();
    if (!doc) return;
    const engine::PluginInfo& info = *doc->GetCalculator().info;
    const std::vector<std::uint8_t> before = info.SettingsBytes();
    doc->GetCalculator().ShowCustomSetup(static_cast<QWidget*>(this), &PluginBeforeChange,
                                         &PluginAfterChange, this);
    // The block is saved with the document: settings the dialog changed (a
    // randomised map cannot be had again) must not go without a question.
    if (GetDocument() == doc && info.SettingsBytes() != before) doc->NoteUnsavedChange();
  });
  OnUpdate(+Cmd::kPluginSetup, [this](framework::ui::CommandState& state) {
    const CZephonDoc* doc = GetDocument();
    state.Enable(doc && const_cast<CZephonDoc*>(doc)->GetCalculator().HasCustomSetup());
  });
}

void CZephonView::AddCommand(int id, framework::ui::CommandTarget::Handler run,
                             framework::ui::CommandTarget::UpdateHandler update) {
  OnCommand(id, std::move(run));
  if (update) OnUpdate(id, std::move(update));
}

bool CZephonView::HandleCommand(int id) {
  return RouteViewCommand(*this, id);
}

bool CZephonView::HandleUpdate(int id, framework::ui::CommandState& state) {
  return RouteViewUpdate(*this, id, state);
}

bool CZephonView::HasHandler(int id) const {
  return RouteViewHasHandler(*this, id);
}

void CZephonView::RunAdvancedSettings(CZephonDoc& doc) {
  engine::IterDataBase* grid = doc.Grid();
  engine::PluginInfo& plugin = *doc.GetCalculator().info;
  ProjectSettings dialog(this);
  dialog.extraBits = plugin.extraBits;
  dialog.overflowPoint = plugin.overflowPoint;
  dialog.guessing = grid->Guessing();
  dialog.saveIterationData = grid->SaveIterationData();
  dialog.virtualScreen = grid->VirtualScreen();
  dialog.virtualWidth = grid->VirtualWidth();
  dialog.virtualHeight = grid->VirtualHeight();
  dialog.antialiasAmount = grid->GetAntialias();
  if (dialog.DoModal() != framework::ui::IDOK) return;

  const bool changed = dialog.virtualScreen != grid->VirtualScreen() ||
                       dialog.antialiasAmount != grid->GetAntialias() ||
                       (dialog.virtualScreen && (dialog.virtualWidth != grid->VirtualWidth() ||
                                                 dialog.virtualHeight != grid->VirtualHeight())) ||
                       dialog.extraBits != plugin.extraBits ||
                       dialog.overflowPoint != plugin.overflowPoint;
  const bool guessingOff = grid->Guessing() && !dialog.guessing;
  StopCalculation();
  if (dialog.guessing != grid->Guessing() ||
      dialog.saveIterationData != grid->SaveIterationData()) {
    doc.NoteUnsavedChange();
  }
  grid->SetGuessing(dialog.guessing);
  grid->SetSaveIterationData(dialog.saveIterationData);
  if (changed) {
    plugin.extraBits = dialog.extraBits;
    plugin.overflowPoint = dialog.overflowPoint;
    grid->SetAntialias(dialog.antialiasAmount);
    grid->SetVirtualScreen(dialog.virtualScreen, dialog.virtualWidth, dialog.virtualHeight,
                           displayBitmap_.width, displayBitmap_.height);
    grid->Clear();
    doc.SetGridSize(displayBitmap_.width, displayBitmap_.height);
    SetGridSize(displayBitmap_.width, displayBitmap_.height);
    doc.NoteUnsavedChange();
    doc.RestartCalculation(false, 1.0);
    RefreshToolWindows();
    return;
  }
  if (guessingOff) grid->ClearGuessed();
  doc.RestartCalculation(true, 1.0);
}

void CZephonView::AddViewShortcuts() {
  MainWindow* mainWindow = TheMainWindow();
  framework::ui::CommandActions* actions = mainWindow ? mainWindow->Actions() : nullptr;
  if (!actions) return;
  // Bare keys act only while the view has the focus, so that text fields
  // elsewhere keep them.
  //
  // A key press matches every sequence the keyboard layout can read it as:
  // Shift+"=" is both "+" and Shift+"=", Shift+"-" both "_" and Shift+"-",
  // and the keypad's keys are also their plain ones. Two shortcuts matching
  // one press are ambiguous and neither runs, so no two sequences here may
  // be readings of the same press. The zoom commands read Shift themselves.
  const struct {
    Cmd id;
    QKeySequence key;
  } keys[] = {
      {Cmd::kZoomIn, QKeySequence(Qt::Key_Equal)},
      {Cmd::kZoomIn, QKeySequence(Qt::Key_Plus)},
      // The keypad's "+" with Shift (the main keyboard's Shift+"=" is "+").
      {Cmd::kZoomIn, QKeySequence(Qt::SHIFT | Qt::Key_Plus)},
      {Cmd::kZoomOut, QKeySequence(Qt::Key_Minus)},
      {Cmd::kZoomOut, QKeySequence(Qt::Key_Underscore)},
      {Cmd::kZoomOutKey, QKeySequence(Qt::Key_O)},
      {Cmd::kZoomOutKey, QKeySequence(Qt::SHIFT | Qt::Key_O)},
      {Cmd::kZoomInAtCursor, QKeySequence(Qt::Key_I)},
      {Cmd::kZoomInAtCursor, QKeySequence(Qt::SHIFT | Qt::Key_I)},
      {Cmd::kPause, QKeySequence(Qt::Key_P)},
      {Cmd::kCancelMouseAction, QKeySequence(Qt::Key_Escape)},
  };
  for (const auto& entry : keys)
    actions->AddShortcut(+entry.id, entry.key, this, Qt::WidgetWithChildrenShortcut);
}

// ---------------------------------------------------------------------------
// The plug-in's setup dialog

void CZephonView::PluginBeforeChange(void* user) {
  auto* view = static_cast<CZephonView*>(user);
  if (view) view->StopCalculation();
}

void CZephonView::PluginAfterChange(void* user) {
  auto* view = static_cast<CZephonView*>(user);
  CZephonDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return;
  doc->Grid()->ResetPasses(0);
  doc->Grid()->ResetCells();
  doc->RestartCalculation(false, 1.0);
}

}  // namespace app::view

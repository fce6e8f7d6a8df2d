/*
 * Turns mouse gestures over one plot into edits of the attached curve and the curves grouped with
 * it. A left press picks a point, adds one or starts a rubber band; moves preview offsets through
 * the group while the stored points stay put; the release commits them or selects what the band
 * encloses. The listener is asked for an undo step before points are added, committed or pasted,
 * and is told of the change afterwards. The band, the axis lock and the paste position are shared
 * by the windows, and the band is drawn by each window that counts its owner among its peers.
 */
#include "app/tools/CurveEditWindow.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>

namespace app::tools {

namespace {

constexpr int kPointBox = 5;
constexpr int kOutlineWidth = 3;
const QColor kSelectedPoint(0, 255, 255);

enum class AxisLock { kNone, kHorizontal, kVertical };

// Program-wide, as one mouse serves every curve: the axis a Shift-drag keeps
// to, and where the last context menu pastes.
AxisLock axisLock = AxisLock::kNone;
int pastePosition = 0;

// The rubber band, in the coordinates of the windows' common parent, so that
// one band spans the three curves.
struct RubberBand {
  // Null while no band is in progress. Clearing it leaves the corners intact, so the release can
  // still read Rect().
  CurveEditWindow* owner = nullptr;
  QPoint start, end;
  // Both corners inside, whichever way the band was dragged (QRect's
  // normalized() moves the corners of a reversed rectangle inwards).
  QRect Rect() const {
    return QRect(QPoint(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                 QPoint(std::max(start.x(), end.x()), std::max(start.y(), end.y())));
  }
};
RubberBand band;

}  // namespace

CurveEditWindow::CurveEditWindow(QWidget* parent, CurveEditListener* listener)
    : QWidget(parent), listener_(listener) {
  // paintEvent covers the client area of a usable plot itself, so Qt need not erase the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::ArrowCursor);
  group_ = &ownGroup_;
  peers_ = {this};
}

CurveEditWindow::~CurveEditWindow() {
  if (band.owner == this) band.owner = nullptr;
  Attach(nullptr);
}

void CurveEditWindow::Attach(CurveEdit* curve) {
  // The old curve's callback captures this window and must not outlive the link. A curve has one
  // callback, so attaching it here also replaces any other window's.
  if (curve_ && curve_ != curve) curve_->repaintWindow = nullptr;
  curve_ = curve;
  tracking_ = false;
  if (band.owner == this) band.owner = nullptr;
  ownGroup_.Clear();
  if (!curve_) return;
  ownGroup_.Append(curve_);
  curve_->repaintWindow = [this] { repaint(); };
  // The whole array is cleared, not just the first count marks, so that no stale mark turns up on
  // a point added later.
  std::fill(curve_->selected, curve_->selected + kCurvePositions, uint8_t(0));
  curve_->dragIndex = -1;
  plot_ = CurvePlot::ForClient(width(), height());
  update();
}

void CurveEditWindow::SetGroup(CurveGroup* group, std::vector<CurveEditWindow*> peers) {
  // Peers passed along with a null group are ignored: the window then acts on its own curve alone.
  group_ = group ? group : &ownGroup_;
  peers_ = group ? std::move(peers) : std::vector<CurveEditWindow*>{this};
}

void CurveEditWindow::SetColour(const QColor& colour) {
  colour_ = colour;
  update();
}

// Uses the effective position, so during a drag the listener hears where the point is previewed.
// Value 2 at position 5 gives 131077.
int CurveEditWindow::Where(int point) const {
  return curve_->EffectiveY(point) * 65536 + curve_->EffectiveX(point);
}

void CurveEditWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  plot_ = CurvePlot::ForClient(width(), height());
}

void CurveEditWindow::paintEvent(QPaintEvent*) {
  if (!plot_.Usable()) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!curve_) return;
  painter.setPen(QPen(colour_, kOutlineWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));

  // The curve repeats every plot width: it comes in from the last point one
  // width to the left and leaves toward the first point one width right.
  const int n = curve_->count;
  QPolygon line;
  line.reserve(n + 2);
  const auto pixel = [&](int i) {
    return QPoint(plot_.PositionToPixel(curve_->EffectiveX(i)),
                  plot_.ValueToPixel(curve_->EffectiveY(i)));
  };
  // Shifting by the full width puts position 0 one column to the right of the last position, so
  // the line runs on without a jump at either edge.
  line << pixel(n - 1) - QPoint(plot_.width, 0);
  for (int i = 0; i < n; ++i) line << pixel(i);
  line << pixel(0) + QPoint(plot_.width, 0);
  painter.setPen(QPen(colour_, 1));
  painter.drawPolyline(line);
  for (int i = 0; i < n; ++i) {
    const QPoint at = pixel(i);
    painter.fillRect(at.x() - kPointBox / 2, at.y() - kPointBox / 2, kPointBox, kPointBox,
                     curve_->selected[i] ? kSelectedPoint : QColor(Qt::white));
  }

  if (band.owner && std::find(peers_.begin(), peers_.end(), band.owner) != peers_.end()) {
    const QRect r = band.Rect().translated(-pos());
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    // One pixel outside the band on every side: a 1-pixel outline of a
    // w-wide rectangle covers w + 1 columns.
    painter.drawRect(r.x() - 1, r.y() - 1, r.width() + 1, r.height() + 1);
  }
}

void CurveEditWindow::mousePressEvent(QMouseEvent* event) {
  if (!curve_ || !plot_.Usable()) return;
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    LeftButtonDown(at, event->modifiers());
  } else if (event->button() == Qt::RightButton) {
    RightButtonDown(at, event->globalPosition().toPoint());
  }
}

void CurveEditWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!curve_ || !plot_.Usable()) return;
  const QPoint at = event->position().toPoint();
  if (band.owner == this) {
    // Kept in the parent's coordinates, which lets each peer translate the band by its own pos();
    // the window therefore needs a parent.
    band.end = mapTo(parentWidget(), at);
    RepaintBand();
  } else if (Dragging()) {
    DragTo(at, event->modifiers() & Qt::ShiftModifier);
  }
}

void CurveEditWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!curve_ || !plot_.Usable() || event->button() != Qt::LeftButton) return;
  LeftButtonUp();
}

// Without keys, a press on an unmarked point selects it alone, and one on empty plot clears the
// selection and starts a band. Shift keeps the existing selection in both cases. Ctrl toggles the
// point hit, or adds one on empty plot.
void CurveEditWindow::LeftButtonDown(QPoint at, Qt::KeyboardModifiers keys) {
  const bool shift = keys & Qt::ShiftModifier, ctrl = keys & Qt::ControlModifier;
  setFocus(Qt::MouseFocusReason);
  moved_ = false;
  reduceSelection_ = false;
  axisLock = AxisLock::kNone;
  const int hit = HitTestCurve(*curve_, plot_, at.x(), at.y());
  curve_->dragIndex = hit;
  if (hit >= 0) {
    tracking_ = true;
    dragStart_ = lastPosition_ = at;
    dx_ = dy_ = 0;
    if (curve_->selected[hit]) {
      if (ctrl) {
        curve_->selected[hit] = 0;
        repaint();
        return;
      }
      // The press may begin a drag of the whole selection, so reducing it to this point waits for
      // a release without movement.
      if (!shift) reduceSelection_ = true;
    } else {
      if (!shift && !ctrl) group_->ClearSelection();
      curve_->selected[hit] = 1;
    }
    repaint();
    listener_->MarkCurvePoint(curve_->y[hit] * 65536 + curve_->x[hit]);
    return;
  }
  if (!ctrl) {
    if (!shift) group_->ClearSelection();
    band.owner = this;
    band.start = band.end = mapTo(parentWidget(), at);
    RepaintBand();
    return;
  }
  // Ctrl on empty plot adds a point there, and the same gesture drags it.
  if (!plot_.Contains(at.x(), at.y())) return;
  // Rounding can overshoot on a tiny plot: with a width of 2, one pixel gives (227 + 1) / 1 = 228
  // positions, one past the last.
  const int position = std::min(plot_.Positions(at.x() - plot_.left), kCurvePositions - 1);
  const int value =
      std::clamp(kMaxCurveValue - plot_.Values(at.y() - plot_.top), 0, kMaxCurveValue);
  // Ctrl on a position already taken changes nothing and must return before the undo step is
  // recorded.
  for (int i = 0; i < curve_->count; ++i)
    if (curve_->x[i] == position) return;
  if (curve_->count >= kCurvePositions) return;
  listener_->CurveUndoStep("Add Point");
  curve_->SetPoint(position, value);
  tracking_ = true;
  dragStart_ = lastPosition_ = at;
  dx_ = dy_ = 0;
  // A drag moves every selected point of the group, so the others are unmarked to let the new
  // point move alone.
  group_->ClearSelection();
  // The new point is found by its position, which the check above showed to be unused before.
  int index = 0;
  while (curve_->x[index] != position) ++index;
  curve_->dragIndex = index;
  curve_->selected[index] = 1;
  repaint();
  listener_->CurveChanged(this, Where(index));
}

void CurveEditWindow::DragTo(QPoint at, bool shift) {
  int ddx = at.x() - dragStart_.x(), ddy = at.y() - dragStart_.y();
  if (!shift) {
    axisLock = AxisLock::kNone;
  } else if (ddx != 0 || ddy != 0) {
    // The first movement under Shift settles the axis, a tie going to vertical, and it holds until
    // Shift is released or a new press. Moving by (5, 3) locks horizontal, and a later (5, 9)
    // still gives (5, 0).
    if (axisLock == AxisLock::kNone)
      axisLock = std::abs(ddx) > std::abs(ddy) ? AxisLock::kHorizontal : AxisLock::kVertical;
    if (axisLock == AxisLock::kHorizontal) {
      ddy = 0;
    } else {
      ddx = 0;
    }
  }
  const QPoint constrained = dragStart_ + QPoint(ddx, ddy);
  if (constrained == lastPosition_) return;
  lastPosition_ = constrained;
  // Offsets are measured from the press, not from the last move, so rounding errors don't add up.
  // Pixel rows grow downwards while values grow upwards, hence the minus.
  dx_ = plot_.Positions(ddx);
  dy_ = -plot_.Values(ddy);
  const int point = curve_->dragIndex;
  group_->ApplyOffsets(dx_, dy_, false);
  moved_ = true;
  listener_->CurveChanged(this, Where(point));
}

void CurveEditWindow::LeftButtonUp() {
  if (band.owner == this) {
    // Cleared before the peers repaint, so that none of them draws the band again.
    band.owner = nullptr;
    const QRect r = band.Rect();
    for (CurveEditWindow* peer : peers_) {
      CurveEdit* curve = peer->curve_;
      if (!curve || !peer->plot_.Usable()) continue;
      const QRect mine = r.translated(-peer->pos());
      for (int i = 0; i < curve->count; ++i) {
        const QPoint p(peer->plot_.PositionToPixel(curve->EffectiveX(i)),
                       peer->plot_.ValueToPixel(curve->EffectiveY(i)));
        if (mine.contains(p)) curve->selected[i] = 1;
      }
      peer->repaint();
    }
    return;
  }
  if (!tracking_) return;
  tracking_ = false;
  // Read before the commits below, which set dragIndex to -1.
  const int clicked = curve_->dragIndex;
  if (moved_) {
    // The stored points are still those from before the drag here, as the moves only previewed
    // offsets; the undo step has to come before the commit.
    listener_->CurveUndoStep("Edit");
    group_->ApplyOffsets(dx_, dy_, true);
  } else if (reduceSelection_) {
    group_->ApplyOffsets(0, 0, true);
    group_->ClearSelection();
    if (clicked >= 0) curve_->selected[clicked] = 1;
    repaint();
  }
  curve_->dragIndex = -1;
  listener_->CurveChanged(this, kNoCurvePoint);
}

void CurveEditWindow::RightButtonDown(QPoint at, QPoint globalAt) {
  // A right click during a drag or a band only cancels it and opens no menu.
  if (CancelTracking()) return;
  const int hit = HitTestCurve(*curve_, plot_, at.x(), at.y());
  if (hit >= 0) {
    curve_->selected[hit] = 1;
    repaint();
  }
  // A click left of the plot gives a negative distance and one right of it too large a position,
  // so both are brought to the nearest end.
  pastePosition = std::clamp(plot_.Positions(at.x() - plot_.left), 0, kCurvePositions - 1);
  QMenu menu(this);
  const bool canPaste = CurveClipboardHasPoints();
  menu.addAction(QStringLiteral("&Select All"), this, [this] { ContextCommand(kSelectAll); });
  menu.addAction(QStringLiteral("&Insert Paste"), this, [this] { ContextCommand(kInsertPaste); })
      ->setEnabled(canPaste);
  menu.addAction(QStringLiteral("&Replace Paste"), this, [this] { ContextCommand(kReplacePaste); })
      ->setEnabled(canPaste);
  menu.exec(globalAt);
}

void CurveEditWindow::ContextCommand(int id) {
  if (!curve_) return;
  if (id == kSelectAll) {
    // Shift is read when the command runs, not when the menu opened, and adds this curve's points
    // to the selection.
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) group_->ClearSelection();
    std::fill(curve_->selected, curve_->selected + curve_->count, uint8_t(1));
    repaint();
    return;
  }
  if ((id != kInsertPaste && id != kReplacePaste) || !CurveClipboardHasPoints()) return;
  listener_->CurveUndoStep("Paste");
  group_->ClearSelection();
  // A curve that is not in the group gives -1, and the paste then treats the group's first curve
  // as the one clicked.
  const int index = std::max(group_->IndexOf(curve_), 0);
  if (id == kInsertPaste) {
    group_->InsertPaste(index, pastePosition);
  } else {
    group_->ReplacePaste(index);
  }
  // A paste can change any curve of the group, not just the one clicked.
  for (CurveEditWindow* peer : peers_) listener_->CurveChanged(peer, kNoCurvePoint);
}

bool CurveEditWindow::CancelTracking() {
  bool cancelled = false;
  if (Dragging()) {
    tracking_ = false;
    // Committing zero offsets drops the preview on every curve of the group and leaves the stored
    // points as they were.
    group_->ApplyOffsets(0, 0, true);
    curve_->dragIndex = -1;
    listener_->CurveChanged(this, kNoCurvePoint);
    cancelled = true;
  } else {
    tracking_ = false;
  }
  if (band.owner == this) {
    band.owner = nullptr;
    RepaintBand();
    cancelled = true;
  }
  return cancelled;
}

void CurveEditWindow::RepaintBand() {
  for (CurveEditWindow* peer : peers_) peer->repaint();
}

}  // namespace app::tools

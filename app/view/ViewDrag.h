// The view's mouse drags, one small class each: what a press, the moves
// with the button held, the release and a cancel (Esc, another button) do
// to the document's location, its undo steps and the preview shown. The
// view hands them only the narrow DragHost below, so that they run against
// a stand-in in the tests.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/FixedNumber.h"

class QPainter;
class QString;
class QWidget;

namespace engine {
class FractalLocation;
class HomeWork;
}  // namespace engine

namespace app {
class CZephonDoc;
class ExploredView;
class MandBitmap;
}  // namespace app

namespace app::view {

// What a drag needs of the view it runs in. User-interface thread only.
class DragHost {
 public:
  virtual ~DragHost() = default;

  // Null once the document has gone.
  virtual CZephonDoc* GetDocument() const = 0;
  virtual MandBitmap& DisplayBitmap() = 0;
  // Draws a preview onto the screen image (draw may be given no painter
  // when there is nothing to draw on) and shows it until EndPreview.
  virtual void Preview(const std::function<void(QPainter*)>& draw) = 0;
  virtual void EndPreview() = 0;
  // Stops the document's calculation, waiting for its workers; null
  // without a document.
  virtual engine::HomeWork* StopCalculation() = 0;
  // Moves the picture by (dx, dy) pixels, its overlays with it, and the
  // grid and the location by the given cells or else by what the pixels
  // come to; the cells moved.
  virtual QPoint MoveStep(int dx, int dy, std::optional<QPoint> cells) = 0;
  // The highest zoom count the document's formula allows.
  virtual double MaxZoomCount() const = 0;
  // The main window's zoom and angle panes.
  virtual void ShowZoomPane(double zoomCount) = 0;
  virtual void ShowAnglePane(double radians) = 0;
  // The rotation in the status and location windows.
  virtual void StatusSetRotation(double radians) = 0;
  // The size pane, or the paused pane while the calculation is paused.
  virtual void ShowSizeOrPaused() = 0;
  virtual void ShowPaneText(const QString& text) = 0;
  virtual void RefreshToolWindows() = 0;
  // The coordinate grid built anew for the present location and repainted.
  virtual void RebuildGrid() = 0;
  // Repaints a rectangle of the picture later, or the whole window now.
  virtual void UpdatePicture(const QRect& rect) = 0;
  virtual void RepaintNow() = 0;
  // The mouse as the view last saw it, clamped into the picture.
  virtual QPoint CursorInBitmap() const = 0;
  virtual void InvalidateJuliaSeedMarkers() = 0;
  // The view whose seed the Julia-seed window edits, null when none.
  virtual ExploredView* SeedView() const = 0;
};

// One drag, from its press to its release or cancel.
class ViewDrag {
 public:
  // The mouse actions of the button tables; kIdle: none in progress.
  enum Action { kMove = 0, kScale = 1, kRotate = 2, kJuliaSeed = 3, kCalcPath = 4, kIdle = 5 };

  // The drag of an action, null for kIdle or a value out of range.
  static std::unique_ptr<ViewDrag> Make(int action, DragHost& host);

  explicit ViewDrag(DragHost& host) : host_(host) {}
  virtual ~ViewDrag() = default;
  ViewDrag(const ViewDrag&) = delete;
  ViewDrag& operator=(const ViewDrag&) = delete;

  virtual Action Kind() const = 0;
  // The press at a picture pixel, the document present.
  void Press(QPoint point, Qt::KeyboardModifiers modifiers);
  // The mouse at a picture pixel with the button held.
  void Move(QPoint point, Qt::KeyboardModifiers modifiers);
  // The button let go (or the focus lost): the drag's change is kept, and
  // its undo step withdrawn when it changed nothing.
  virtual void Release() = 0;
  // Esc or another button: the location as it was at the press.
  virtual void Cancel() = 0;
  // The frame timer of a drag that follows the mouse by the clock.
  virtual void Tick() {}

  // While the drag runs the view keeps its coordinate grid lines and draws
  // them shifted by this much.
  virtual bool HoldsGrid() const { return false; }
  virtual QPoint GridOffset() const { return {}; }
  // Draws what the drag shows over the picture.
  virtual void Paint(QPainter& /*painter*/) const {}

 protected:
  virtual void Begin(QPoint point, Qt::KeyboardModifiers modifiers) = 0;
  // Follows the mouse to point; where the drag now stands.
  virtual QPoint Follow(QPoint point, Qt::KeyboardModifiers modifiers) = 0;
  // The undo step the drag pushes at its press, and taking it back; a step
  // pushed after it (a wheel zoom during the drag) stays.
  void PushPressStep(engine::FractalLocation& location, const char* label);
  void WithdrawPressStep(CZephonDoc* doc);
  // Ends a scale or rotate preview without a change: identity commits the
  // picture as it was, and the calculation resumes.
  void PutPictureBack(CZephonDoc& doc, const std::function<void(QPainter*)>& identity);

  DragHost& host_;
  QPoint pressPoint_, lastPoint_;

 private:
  int pressStep_ = 0;
  const char* pressLabel_ = nullptr;  // null once withdrawn
};

// Moves the picture with the mouse; Shift keeps to the axis it first
// leaned along.
class MoveDrag : public ViewDrag {
 public:
  using ViewDrag::ViewDrag;
  Action Kind() const override { return kMove; }
  void Release() override;
  void Cancel() override;
  bool HoldsGrid() const override { return true; }
  QPoint GridOffset() const override { return offset_; }
  // The cells the location has moved by so far.
  QPoint Cells() const { return cells_; }

 protected:
  void Begin(QPoint point, Qt::KeyboardModifiers modifiers) override;
  QPoint Follow(QPoint point, Qt::KeyboardModifiers modifiers) override;

 private:
  enum AxisLock { kFree, kHorizontal, kVertical };
  AxisLock axisLock_ = kFree;
  QPoint offset_;
  // Single steps round to cells one by one, so the pixel offset may come to
  // other cells than these.
  QPoint cells_;
};

// Zooms about the pressed point, 80 pixels up per doubling; a preview until
// the release.
class ScaleDrag : public ViewDrag {
 public:
  using ViewDrag::ViewDrag;
  Action Kind() const override { return kScale; }
  void Release() override;
  void Cancel() override;
  double Scale() const { return scale_; }

 protected:
  void Begin(QPoint point, Qt::KeyboardModifiers modifiers) override;
  QPoint Follow(QPoint point, Qt::KeyboardModifiers modifiers) override;

 private:
  double scale_ = 1.0;
};

// Turns the picture about its centre by the angle swept; Shift snaps to
// eighth turns. A preview until the release.
class RotateDrag : public ViewDrag {
 public:
  using ViewDrag::ViewDrag;
  Action Kind() const override { return kRotate; }
  void Release() override;
  void Cancel() override;
  double Rotation() const { return rotation_; }

 protected:
  void Begin(QPoint point, Qt::KeyboardModifiers modifiers) override;
  QPoint Follow(QPoint point, Qt::KeyboardModifiers modifiers) override;

 private:
  // The swept angle is measured from the press's angle about the centre.
  double pressAngle_ = 0.0;
  double rotation_ = 0.0;
};

// Sets the seed of the Julia document the seed window is bound to from the
// point under the mouse, at the frame rate of the settings.
class JuliaSeedDrag : public ViewDrag {
 public:
  explicit JuliaSeedDrag(DragHost& host);
  Action Kind() const override { return kJuliaSeed; }
  void Release() override;
  void Cancel() override;
  void Tick() override;

 protected:
  void Begin(QPoint point, Qt::KeyboardModifiers modifiers) override;
  QPoint Follow(QPoint point, Qt::KeyboardModifiers /*modifiers*/) override { return point; }

 private:
  // The seed document while the step the drag pushed there is still its
  // newest; null otherwise.
  CZephonDoc* OwnStepDocument() const;

  QTimer timer_;
  QPoint cursor_;
  // The seed of the bound document at the press, when one was bound.
  bool savedSeed_ = false;
  engine::FixedNumber savedSeedX_, savedSeedY_;
  // The view the press found bound (guarded by its window, which goes with
  // it), and the undo position just after the drag's own step there.
  ExploredView* seedView_ = nullptr;
  QPointer<QWidget> seedWindow_;
  int seedStep_ = 0;
};

// Traces the orbit of the point under the mouse and draws it.
class CalcPathDrag : public ViewDrag {
 public:
  static constexpr int kDrawnPoints = 100;

  using ViewDrag::ViewDrag;
  Action Kind() const override { return kCalcPath; }
  void Release() override;
  void Cancel() override;
  void Paint(QPainter& painter) const override;
  const std::vector<QPoint>& Points() const { return points_; }

 protected:
  void Begin(QPoint point, Qt::KeyboardModifiers modifiers) override;
  QPoint Follow(QPoint point, Qt::KeyboardModifiers modifiers) override;

 private:
  void Trace(QPoint point);

  std::vector<QPoint> points_;
};

}  // namespace app::view

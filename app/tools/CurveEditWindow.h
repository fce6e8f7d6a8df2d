// The curve editor control: one palette curve drawn as a polyline over a
// black plot, whose points the user selects, drags, adds, deletes, copies
// and pastes with the mouse. The palette editor shows three of them, one per
// colour channel, whose curves form a group that selection, rubber bands,
// drags and pastes act on together. Each change is told to the editor
// through CurveEditListener, which rebuilds the palette as the mouse moves.
#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>
#include <vector>

#include "app/tools/CurveGroup.h"
#include "app/tools/CurvePlot.h"

namespace app::tools {

class CurveEditWindow;

// "No point concerned" in the where arguments below.
inline constexpr int kNoCurvePoint = -1;

// What a curve editor tells its palette editor. where is value x 65536 +
// position of the point concerned, or kNoCurvePoint.
class CurveEditListener {
 public:
  virtual ~CurveEditListener() = default;
  // A point was added, dragged or the drag ended, points were deleted or
  // pasted: the palette follows the curves.
  virtual void CurveChanged(CurveEditWindow* window, int where) = 0;
  // A point was clicked: mark its palette index.
  virtual void MarkCurvePoint(int where) = 0;
  // Record an undo step before the change the label names.
  virtual void CurveUndoStep(const char* label) = 0;
};

class CurveEditWindow : public QWidget {
 public:
  // The context menu's commands.
  static constexpr int kSelectAll = 104;
  static constexpr int kInsertPaste = 105;
  static constexpr int kReplacePaste = 106;

  CurveEditWindow(QWidget* parent, CurveEditListener* listener);
  ~CurveEditWindow() override;

  // Shows the curve: its marks cleared, no drag, no rubber band. Null lets
  // go of the curve shown. The curve must outlive the attachment.
  void Attach(CurveEdit* curve);
  CurveEdit* Curve() const { return curve_; }
  // The group and the windows of its curves, in group order; both must
  // outlive the window or be set again.
  void SetGroup(CurveGroup* group, std::vector<CurveEditWindow*> peers);
  void SetColour(const QColor& colour);

  // Ends a drag (every curve of the group back to its points) or a rubber
  // band in progress; false when neither was.
  bool CancelTracking();
  // One of the context menu's commands, at the paste position its menu
  // chose.
  void ContextCommand(int id);
  const CurvePlot& Plot() const { return plot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void LeftButtonDown(QPoint at, Qt::KeyboardModifiers keys);
  void RightButtonDown(QPoint at, QPoint globalAt);
  void LeftButtonUp();
  void DragTo(QPoint at, bool shift);
  void SelectInBand();
  void RepaintBand();
  int Where(int point) const;
  bool Dragging() const { return tracking_ && curve_ && curve_->dragIndex >= 0; }

  CurveEditListener* listener_;
  CurveEdit* curve_ = nullptr;
  CurveGroup* group_ = nullptr;
  std::vector<CurveEditWindow*> peers_;
  CurveGroup ownGroup_;
  QColor colour_ = Qt::white;
  CurvePlot plot_;

  bool tracking_ = false;  // the left button went down on a point or added one
  QPoint dragStart_;
  QPoint lastPosition_;
  int dx_ = 0, dy_ = 0;
  bool moved_ = false;
  bool reduceSelection_ = false;
};

}  // namespace app::tools

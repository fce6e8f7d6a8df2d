// The window around one view inside the main frame. Closing the last frame
// of a document asks whether to save it and then closes the document.
#pragma once

#include <QMdiSubWindow>
#include <optional>

#include "framework/ui/CommandTarget.h"

namespace framework::ui {

class View;

// Where a new window of size goes in a work area of the size area: a step
// down and to the right of the window before it (previous: its top-left
// corner), or at the top-left corner when there is none or the window would
// not lie whole inside the area there.
QPoint NewWindowPlace(QSize area, std::optional<QPoint> previous, QSize size, int step);

class ChildFrame : public QMdiSubWindow, public CommandTarget {
 public:
  explicit ChildFrame(QWidget* parent = nullptr);

  View* GetActiveView() const { return view_; }
  void SetView(View* view);

  // Shows the document's title, marked while it has unsaved changes.
  void OnUpdateFrameTitle();

  // Sizes the frame as its document asks; a frame not yet shown keeps that
  // size when it first shows.
  void SetFrameSize(QSize size);
  bool HasChosenSize() const { return sizeChosen_; }

  // Whether another window of the work area is maximised over this one,
  // which then shows nothing (the work area restores the window that was
  // maximised when another one is maximised).
  bool IsCoveredByMaximised() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // The first time: the frame goes inside the work area, a step from the
  // window that was active (the work area's own choice may lie outside).
  // A derived frame that sizes itself on its first show does so before.
  void showEvent(QShowEvent* event) override;

 private:
  friend class Document;
  View* view_ = nullptr;
  // Set when the document closes its frames: no second question.
  bool closingWithDocument_ = false;
  bool placed_ = false;
  bool sizeChosen_ = false;
};

}  // namespace framework::ui

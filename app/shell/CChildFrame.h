// The frame of one fractal view inside the main window. It tells its view
// when the user starts and stops dragging its border or title, and keeps a
// sound size of its own for when it is neither maximised nor minimised.
#pragma once

#include "framework/ui/ChildFrame.h"

namespace app::shell {

class CChildFrame : public framework::ui::ChildFrame {
 public:
  explicit CChildFrame(QWidget* parent = nullptr);

  // The size the frame has when it is neither maximised nor minimised: the
  // size it last had so, else the size its document asks for, else most of
  // the work area. The work area's Cascade and a window made maximised then
  // restored take it; a view has no size of its own to offer them.
  QSize sizeHint() const override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Whether the size is the work area's to give: none of its own yet, and
  // neither the document nor the view asks for one.
  bool TakesWorkAreaSize() const;

  // Set between the start and the end told to the view.
  bool sizing_ = false;
  bool shown_ = false;
  // The last size shown neither maximised nor minimised; invalid before.
  QSize normalSize_;
};

}  // namespace app::shell

// The frame of one fractal view inside the main window. It tells its view
// when the user starts and stops dragging its border or title.
#pragma once

#include "framework/ui/ChildFrame.h"

namespace app::shell {

class CChildFrame : public framework::ui::ChildFrame {
 public:
  explicit CChildFrame(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Set between the start and the end told to the view.
  bool sizing_ = false;
  bool shown_ = false;
};

}  // namespace app::shell

// The up-down control that sits beside a number edit: two small arrows that
// step the number. The up arrow (and the Up key) reports a delta of -1 and the
// down arrow +1, so that "value - delta" counts up on the up arrow.
#pragma once

#include <QWidget>

class QToolButton;

namespace framework::ui {

class UpDownArrows : public QWidget {
  Q_OBJECT

 public:
  explicit UpDownArrows(QWidget* parent = nullptr);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 signals:
  void stepped(int delta);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace framework::ui

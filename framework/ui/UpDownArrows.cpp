/*
 * Turns clicks on the arrows and the Up and Down keys into one signal, stepped, and keeps no
 * number itself: the receiver applies the delta. The buttons refuse the focus, so the keys arrive
 * at this widget.
 */
#include "framework/ui/UpDownArrows.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace framework::ui {

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QToolButton* button : {up_, down_}) {
    // Held down, an arrow keeps stepping, as spin boxes do.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button);
  }
  // As tall as a one-line edit beside it, each arrow half of that.
  const int height = QLineEdit().sizeHint().height();
  // For an edit 25 pixels high, integer division gives buttons 18 wide and 12 high.
  for (QToolButton* button : {up_, down_}) button->setFixedSize(height * 3 / 4, height / 2);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { emit stepped(-1); });
  connect(down_, &QToolButton::clicked, this, [this] { emit stepped(1); });
  setFocusPolicy(Qt::TabFocus);
}

void UpDownArrows::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) {
    emit stepped(-1);
  } else if (event->key() == Qt::Key_Down) {
    emit stepped(1);
  } else {
    // The base class ignores other keys, so Return and Tab keep their meaning in the dialog around
    // it.
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

}  // namespace framework::ui

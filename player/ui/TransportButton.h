// A transport button of the main window ("|<", "<", "[]", ">", ">|"): a
// small picture in a frame drawn the player's own way: a light grey face, a
// black outline without its corner pixels, two bevel rings that swap when
// the button is down (pressed, or held down by the playing direction), a
// black outer ring while it has the keyboard focus, and the picture moved a
// pixel right and down while it is pressed.
#pragma once

#include <QAbstractButton>

namespace player::ui {

class TransportButton : public QAbstractButton {
 public:
  enum class Picture { kFirst, kBackward, kStop, kForward, kLast };

  TransportButton(Picture picture, const QString& text, QWidget* parent = nullptr);

  // Drawn down although not pressed (the direction it stands for plays).
  void SetHeldDown(bool held);
  bool HeldDown() const { return heldDown_; }

  QSize sizeHint() const override { return {36, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Picture picture_;
  bool heldDown_ = false;
};

// The picture of a transport button within rect, dark when enabled and grey
// when not: our own drawings of first, backward, stop, forward and last.
void DrawTransportPicture(QPainter& painter, const QRectF& rect, TransportButton::Picture picture,
                          bool enabled);

}  // namespace player::ui

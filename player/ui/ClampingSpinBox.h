// A spin box for a number with a range where a typed number past either end
// is read as that end (500 in a box of 1..150 gives 150), as the program has
// always read the cycle speed, instead of refusing the key that went past.
#pragma once

#include <QSpinBox>

namespace player::ui {

class ClampingSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  QValidator::State validate(QString& text, int& position) const override;
  void fixup(QString& text) const override;
};

}  // namespace player::ui

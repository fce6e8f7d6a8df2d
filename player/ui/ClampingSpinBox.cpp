#include "player/ui/ClampingSpinBox.h"

#include <algorithm>

namespace player::ui {

namespace {

// Digits only: what a user types into a box of whole numbers. Longer runs
// than an int holds are refused as they are typed.
bool IsTypedNumber(const QString& text) {
  if (text.isEmpty() || text.size() > 9) return false;
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

QValidator::State ClampingSpinBox::validate(QString& text, int& position) const {
  const QValidator::State state = QSpinBox::validate(text, position);
  // Past the range is not wrong yet: the box reads it as the nearest end.
  if (state == QValidator::Invalid && IsTypedNumber(text)) return QValidator::Intermediate;
  return state;
}

void ClampingSpinBox::fixup(QString& text) const {
  if (IsTypedNumber(text)) {
    text = QString::number(std::clamp(text.toInt(), minimum(), maximum()));
    return;
  }
  QSpinBox::fixup(text);
}

}  // namespace player::ui

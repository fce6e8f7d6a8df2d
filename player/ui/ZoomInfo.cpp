/*
 * Shows four facts about a movie as read-only text. The caller fills the public fields before the
 * dialog runs; CreateContent builds the empty labels and registers them by id, and OnInitDialog
 * formats the fields into them. Nothing flows back from the dialog to the fields.
 */
#include "player/ui/ZoomInfo.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "framework/ReadableNumbers.h"
#include "framework/TextHelpers.h"
#include "framework/ui/ElidedLabel.h"
#include "player/PlayerSettings.h"

namespace player::ui {

using framework::ui::DialogUnitsToPixels;

const char* ZoomInfo::GetPositionName() const {
  return kMovieInfoPosition;
}

void ZoomInfo::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Zoom Movie Information"));
  const QFontMetrics metrics(window->font());
  const auto place = [&](QWidget* control, int id, int x, int y, int width, int height) {
    control->setGeometry(DialogUnitsToPixels(metrics, x, y, width, height));
    if (id != 0) RegisterItem(id, control);
  };
  const struct {
    const char* label;
    int id;
  } rows[] = {{"Calculation time:", kCalculationTime},
              {"Animation name:", kAnimationName},
              {"Number of zooms:", kNumberOfZooms}};
  // The values start right of the widest label, which in this font may be
  // wider than the template's column; they end where the template's do.
  const QRect valueColumn = DialogUnitsToPixels(metrics, 70, 0, 170, 0);
  const QRect labelColumn = DialogUnitsToPixels(metrics, 7, 0, 60, 0);
  // QRect::right() is the last pixel inside the rectangle, hence the extra 1.
  const int gap = valueColumn.left() - labelColumn.right() - 1;
  int labelWidth = labelColumn.width();
  for (const auto& row : rows) {
    labelWidth = std::max(labelWidth, QLabel(QString::fromUtf8(row.label)).sizeHint().width());
  }
  // At one pixel per unit the gap is 3 pixels. A widest label of 80 moves the values from 70 to 7
  // + 80 + 3 = 90, and their width shrinks from 170 to 150 so that the right edge stays put.
  const int valueLeft = std::max(valueColumn.left(), labelColumn.left() + labelWidth + gap);
  int y = 7;
  for (const auto& row : rows) {
    auto* label = new QLabel(QString::fromUtf8(row.label), window);
    place(label, 0, 7, y, 60, 9);
    label->resize(labelWidth, label->height());
    // Only the path can be of any length, so it alone gets a label that shortens its text.
    QLabel* value = row.id == kAnimationName
                        ? new framework::ui::ElidedLabel(framework::ui::ElideAt::kPath, window)
                        : new QLabel(window);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    place(value, row.id, 70, y, 170, 9);
    // Replaces the horizontal part of the geometry place() has just set, keeping its vertical
    // part.
    value->setGeometry(valueLeft, value->y(), valueColumn.right() + 1 - valueLeft, value->height());
    y += 11;
  }
  // After three rows of 11 units y is 40, so the colour depth forms a fourth line without a
  // caption.
  place(new QLabel(window), kColourDepth, 7, y, 60, 9);
  auto* ok = new QPushButton(QStringLiteral("OK"), window);
  ok->setDefault(true);
  place(ok, framework::ui::IDOK, 190, 36, 50, 14);
}

bool ZoomInfo::OnInitDialog() {
  char duration[200] = "";
  framework::FormatDuration(calculationSeconds, duration, sizeof duration);
  SetItemText(kCalculationTime, duration);
  SetItemText(kAnimationName, movieName);
  SetItemText(kNumberOfZooms, std::to_string(frameCount));
  // The field counts bytes: 3 shows as "24-bit".
  SetItemText(kColourDepth, framework::FormatString("%d-bit", bytesPerPixel * 8));
  return VarlowDialog::OnInitDialog();
}

}  // namespace player::ui

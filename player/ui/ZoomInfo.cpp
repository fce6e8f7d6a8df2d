#include "player/ui/ZoomInfo.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "framework/ReadableNumbers.h"
#include "framework/TextHelpers.h"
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
  int y = 7;
  for (const auto& row : rows) {
    place(new QLabel(QString::fromUtf8(row.label), window), 0, 7, y, 60, 9);
    auto* value = new QLabel(window);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    place(value, row.id, 70, y, 170, 9);
    y += 11;
  }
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
  SetItemText(kColourDepth, framework::FormatString("%d-bit", bytesPerPixel * 8));
  return VarlowDialog::OnInitDialog();
}

}  // namespace player::ui

// "Zoom Movie Information": the movie's calculation time, path, number of
// zooms and colour depth, in a small modal box.
#pragma once

#include <string>

#include "framework/ui/VarlowDialog.h"

namespace player::ui {

class ZoomInfo : public framework::ui::VarlowDialog {
 public:
  enum : int {
    kCalculationTime = 1037,
    kAnimationName = 1041,
    kNumberOfZooms = 1035,
    kColourDepth = 1054,
  };

  explicit ZoomInfo(QWidget* parent = nullptr) : VarlowDialog(155, parent) {}

  int frameCount = 0;
  int bytesPerPixel = 0;
  double calculationSeconds = 0;
  std::string movieName;

  const char* GetPositionName() const override;
  bool OnInitDialog() override;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {247, 55}; }
};

}  // namespace player::ui

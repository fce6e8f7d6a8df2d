#pragma once

#include <QSlider>
#include <vector>

namespace app::tools {

// A horizontal trackbar with tick marks at chosen positions rather than at
// even steps: the iteration and colour-speed sliders map their values
// through curves, so their round values fall unevenly along the groove.
class TickedSlider : public QSlider {
 public:
  explicit TickedSlider(QWidget* parent, std::vector<int> ticks = {});

  // Slider positions to mark; repaints.
  void SetTicks(std::vector<int> ticks);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<int> ticks_;
};

}  // namespace app::tools

// The progress bar of the tool windows: a two-coloured bar in a sunken frame
// that repaints only the strip between the old and the new end of the bar,
// and nothing at all while the rounded position stays the same. The record
// (what is shown) is kept apart from its widget, so that owners and tests
// work on the record.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPointer>
#include <QWidget>

namespace framework {
class AbstractBitmap;
}

class QPainter;

namespace framework::ui {

class MeterDisplayWidget;

// Every progress bar of the program: pure green on dark grey.
inline const QColor kMeterFilledColour{0, 255, 0};
inline const QColor kMeterEmptyColour{64, 64, 64};

class MeterDisplay {
 public:
  MeterDisplay() = default;
  MeterDisplay(const MeterDisplay&) = delete;
  MeterDisplay& operator=(const MeterDisplay&) = delete;
  ~MeterDisplay();

  // Binds the record to the widget and takes its size: the inner rectangle
  // is the client area less a one-pixel frame, and range and steps become
  // the inner width.
  void Attach(QWidget* window);
  // Moves the bar's end to value out of range; draws at once, and only the
  // strip that changed. A value outside 0..range shows as an empty or a full
  // bar. Nothing without a window, a range or a width.
  void SetPosition(int value);
  // The whole meter: the frame (black left and top, white right and bottom),
  // the filled part up to drawnX and the empty part after it.
  void Paint(QPainter& painter) const;

  QPointer<QWidget> window;
  int left = 0, top = 0;
  int width = 0, height = 0;
  int range = 0;  // the value that means a full bar
  int steps = 0;  // number of distinct bar lengths
  int value = 0;
  int step = 0;
  int drawnX = 0;  // pixel end of the filled part as drawn
  QBrush filledBrush{Qt::blue};
  QBrush emptyBrush{Qt::white};
  // Drawn instead of the brushes when set: the filled part from the
  // picture's left edge, the empty part from the same column as on screen.
  AbstractBitmap* filledBitmap = nullptr;
  AbstractBitmap* emptyBitmap = nullptr;
};

// The meter control. Follows its bound record; black while it has none.
// Resizing re-attaches the record, so range and steps become the new inner
// width and owners that use another range set it again.
class MeterDisplayWidget : public QWidget {
  Q_OBJECT

 public:
  explicit MeterDisplayWidget(QWidget* parent = nullptr);
  ~MeterDisplayWidget() override;
  MeterDisplay* Record() const { return record_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class MeterDisplay;
  MeterDisplay* record_ = nullptr;
};

// Nothing to register: the meter is a widget class of its own.
inline void RegisterMeterDisplayClass() {}

}  // namespace framework::ui

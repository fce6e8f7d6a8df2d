// A control that shows a bitmap stretched over its whole area, or black
// while it has none. The owner keeps the bitmap alive while it is shown.
#pragma once

#include <QWidget>

#include "framework/AbstractBitmap.h"

namespace framework::ui {

class ImageDisplay : public QWidget {
 public:
  explicit ImageDisplay(QWidget* parent = nullptr);

  // The bitmap to show (not owned), or null for none. Repaint with update().
  void SetBitmap(AbstractBitmap* bitmap) { bitmap_ = bitmap; }
  AbstractBitmap* GetBitmap() const { return bitmap_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AbstractBitmap* bitmap_ = nullptr;
};

// Kept so that start-up reads as it always did: a widget class needs no
// registering.
inline void RegisterImageDisplayClass() {}

}  // namespace framework::ui

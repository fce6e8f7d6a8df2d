// What shows the frames inside the display window: a child widget filling
// it. The software picture here keeps a copy of each frame the renderer draws
// and stretches it over itself; another back end (OpenGL) brings a child of
// its own behind the same interface, swapped in by the display window.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <span>

#include "framework/AbstractBitmap.h"
#include "player/TweenRenderer.h"
#include "player/ZoomMovie.h"

namespace player::ui {

// The arguments of one frame, kept by the display window so that it can draw
// the same frame again (a resize, a repaint).
struct FrameArguments {
  std::span<const std::unique_ptr<NoGdiBitmap>> keyframes;
  std::span<const FrameAnchor> anchors;
  double position = 0;
  int count = 0;
  int cycleOffset = 0;
  double spinAngle = 0;  // degrees
};

class PictureChild {
 public:
  virtual ~PictureChild() = default;
  virtual QWidget* Widget() = 0;
  // Draws the frame at the renderer's output size and shows it; false when
  // nothing new was drawn (the picture then stays as it was).
  virtual bool RenderFrame(const FrameArguments& frame, TweenRenderer& renderer) = 0;
  // Shows a bitmap stretched over the child, at once; with loading set,
  // "Loading..." over its middle. Null shows black.
  virtual void ShowBitmap(framework::AbstractBitmap* bitmap, bool loading, int cycleOffset) = 0;
};

// The software picture: frames from the tween renderer, drawn with the
// nearest pixel when stretched. It keeps its own copy of what it shows, so
// that the bitmap handed to it may go at once.
class SoftwarePicture : public QWidget, public PictureChild {
 public:
  explicit SoftwarePicture(QWidget* parent = nullptr);

  QWidget* Widget() override { return this; }
  bool RenderFrame(const FrameArguments& frame, TweenRenderer& renderer) override;
  void ShowBitmap(framework::AbstractBitmap* bitmap, bool loading, int cycleOffset) override;

  // What it shows now (null when black).
  const QImage& Shown() const { return image_; }
  bool Loading() const { return loading_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Copies the bitmap into image_, reusing its memory when the size and
  // format stay; 8-bit pictures get their colour table rotated by the offset.
  void Take(framework::AbstractBitmap& bitmap, int cycleOffset);

  QImage image_;
  bool loading_ = false;
};

}  // namespace player::ui

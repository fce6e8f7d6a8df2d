// The OpenGL picture of the display window: while "Use &OpenGL" is on, the
// tween renderer's OpenGL back end draws each frame into this widget's
// framebuffer (turned by the spin, pixels kept square), with the frame-rate
// line over it. For the export it draws into a framebuffer object of its own
// size instead and reads each frame back into a 24-bit bitmap, the frame the
// export writes.
//
// The context is a compatibility profile with the GL 1.1 calls; it is made
// with the widget and goes with it, the renderer's textures and the font's
// atlas with it. Frames are paced as in software, by the play loop's wait
// for the vertical blank: the widget draws into its framebuffer object and
// has no swap of its own to wait on.
#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <functional>
#include <memory>
#include <string>

#include "framework/Bitmap.h"
#include "player/GlOverlayFont.h"
#include "player/ui/PictureChild.h"

class QOpenGLFramebufferObject;
class QOpenGLFunctions_1_1;

namespace player::ui {

class CReelviewDlg;

// Lets the main window switch to OpenGL where this platform makes a GL
// context: the display window's picture is then a GlPicture while "Use
// &OpenGL" is on. A picture whose viewport runs out of GL memory turns
// OpenGL off, leaves full screen and says so.
void InstallOpenGL(CReelviewDlg* dialog);

class GlPicture : public QOpenGLWidget, public PictureChild {
 public:
  // For the renderer's OpenGL back end.
  GlPicture(TweenRenderer* renderer, QWidget* parent);
  ~GlPicture() override;

  QWidget* Widget() override { return this; }
  bool RenderFrame(const FrameArguments& frame, TweenRenderer& renderer) override;
  // The bitmaps handed over are keyframes as they load, which hold red
  // first while OpenGL draws.
  void ShowBitmap(framework::AbstractBitmap* bitmap, bool loading, int cycleOffset) override;

  // Frames go into a framebuffer object of the widget's size and are read
  // back into FrameBitmap(); false when there is no context or no
  // framebuffer.
  bool BeginOffscreen();
  void EndOffscreen();
  bool Offscreen() const { return offscreen_ != nullptr; }
  // The last frame read back while offscreen.
  framework::AbstractBitmap* FrameBitmap() { return &target_; }

  // Whether the context was made with the GL 1.1 calls.
  bool HasContext() const { return gl_ != nullptr; }

  // Heard when setting the viewport ran out of GL memory: the player turns
  // OpenGL off (the call comes after the event, never inside this widget's
  // own drawing).
  std::function<void()> outOfMemory;
  // The driver's lines for the about box, once the context is made.
  static const std::string& Information();

 protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;

 private:
  // Lets go of what the context holds: textures, the atlas, the framebuffer.
  void ReleaseContext();
  // Draws the stored frame into the bound framebuffer of width x height.
  bool DrawFrame(int width, int height);

  TweenRenderer* renderer_;
  QOpenGLFunctions_1_1* gl_ = nullptr;
  GlOverlayFont font_;
  FrameArguments frame_;
  bool drawn_ = false;
  // What ShowBitmap hands over: shown while there is no frame.
  QImage shown_;
  bool loading_ = false;
  std::unique_ptr<QOpenGLFramebufferObject> offscreen_;
  framework::Bitmap target_;
};

}  // namespace player::ui

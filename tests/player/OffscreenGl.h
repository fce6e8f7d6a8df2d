// An OpenGL 1.1 context for the OpenGL tests and benchmarks: a compatibility
// profile, current on an offscreen surface, drawing into a framebuffer object
// as the export does. Needs a QGuiApplication on a platform with OpenGL (the
// X server's GLX; Mesa's software rasteriser on Xvfb).
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <memory>

#include "player/GlDisplay.h"

class OffscreenGl {
 public:
  OffscreenGl() {
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    surface_.setFormat(format);
    surface_.create();
    context_.setFormat(format);
    if (!context_.create() || !context_.makeCurrent(&surface_)) return;
    gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(&context_);
  }

  // A framebuffer of that size, bound, its viewport set; false when GL ran
  // out of memory.
  bool Resize(int width, int height) {
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(width, height);
    fbo_->bind();
    width_ = width;
    height_ = height;
    return !player::SetGlViewport(gl, width, height);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Null when there is no OpenGL 1.1 context.
  QOpenGLFunctions_1_1* gl = nullptr;

 private:
  QOffscreenSurface surface_;
  QOpenGLContext context_;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;
  int width_ = 0, height_ = 0;
};

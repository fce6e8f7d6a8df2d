#include "player/ui/GlPicture.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>

#include "framework/Stopwatch.h"
#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/UserMessages.h"
#include "player/GlDisplay.h"
#include "player/ui/CReelviewDlg.h"
#include "player/ui/PlayerResources.h"

namespace player::ui {

namespace {

std::string& InformationText() {
  static std::string text;
  return text;
}

}  // namespace

const std::string& GlPicture::Information() {
  return InformationText();
}

namespace {

// A compatibility profile with the GL 1.1 calls, 8 bits a colour, no depth
// or stencil.
QSurfaceFormat PictureFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setDepthBufferSize(0);
  format.setStencilBufferSize(0);
  return format;
}

}  // namespace

void InstallOpenGL(CReelviewDlg* dialog) {
  QOpenGLContext probe;
  probe.setFormat(PictureFormat());
  dialog->openGLAvailable = probe.create();
  Player& player = dialog->PlayerWindow();
  player.pictureFactory = [dialog, &player](QWidget* parent) -> std::unique_ptr<PictureChild> {
    if (!player.renderer.settings.useOpenGL) return std::make_unique<SoftwarePicture>(parent);
    auto picture = std::make_unique<GlPicture>(&player.renderer, parent);
    picture->outOfMemory = [dialog, &player] {
      if (!player.renderer.settings.useOpenGL) return;
      dialog->Execute(kUseOpenGL);
      player.SetFullScreen(false);
      framework::ui::ShowMessage("OpenGL out of memory error", framework::ui::MessageIcon::kError,
                                 dialog->GetWindow());
    };
    return picture;
  };
}

GlPicture::GlPicture(TweenRenderer* renderer, QWidget* parent)
    : QOpenGLWidget(parent), renderer_(renderer) {
  setFormat(PictureFormat());
  setFocusPolicy(Qt::NoFocus);
}

GlPicture::~GlPicture() {
  // The textures and the atlas belong to this widget's context, which goes
  // with it; its going calls back no more.
  if (context()) disconnect(context(), nullptr, this, nullptr);
  ReleaseContext();
}

void GlPicture::ReleaseContext() {
  if (!gl_) return;
  makeCurrent();
  renderer_->DetachOpenGL();
  font_.Release();
  offscreen_.reset();
  doneCurrent();
  gl_ = nullptr;
}

void GlPicture::initializeGL() {
  gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(context());
  // Without the GL 1.1 calls the frames draw nothing until OpenGL is
  // switched off and on again.
  if (!gl_) return;
  renderer_->AttachOpenGL(gl_);
  font_.Create(gl_, QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  const auto text = [this](GLenum name) {
    return reinterpret_cast<const char*>(gl_->glGetString(name));
  };
  InformationText() = OpenGlInformationText(text(GL_VENDOR), text(GL_RENDERER), text(GL_VERSION),
                                            text(GL_EXTENSIONS));
  // A widget moved to another window gets a new context: what the old one
  // held goes with it.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ReleaseContext(); });
}

void GlPicture::resizeGL(int width, int height) {
  if (!gl_ || !SetGlViewport(gl_, width, height) || !outOfMemory) return;
  // Turning OpenGL off replaces this very widget: after its drawing, and
  // from outside it.
  QMetaObject::invokeMethod(QCoreApplication::instance(), outOfMemory, Qt::QueuedConnection);
}

bool GlPicture::DrawFrame(int width, int height) {
  if (!gl_ || frame_.keyframes.empty() || !frame_.keyframes[0]) return false;
  const NoGdiBitmap& first = *frame_.keyframes[0];
  BeginGlFrame(gl_, first.width, first.height, width, height, frame_.spinAngle);
  return renderer_->DrawFrame(frame_.keyframes, frame_.anchors, frame_.position, frame_.count,
                              frame_.cycleOffset);
}

void GlPicture::paintGL() {
  const int width = this->width() * devicePixelRatio();
  const int height = this->height() * devicePixelRatio();
  if (offscreen_ || frame_.keyframes.empty() || !gl_) {
    // The frame the export read back, a bitmap handed over, or black.
    QPainter painter(this);
    const QImage exported = offscreen_ ? framework::ui::BitmapImage(target_) : QImage();
    const QImage& image = offscreen_ ? exported : shown_;
    if (image.isNull()) {
      painter.fillRect(rect(), Qt::black);
    } else {
      painter.drawImage(rect(), image);
    }
    if (loading_ && !offscreen_) {
      const QString text = QStringLiteral("Loading...");
      const QSize size = painter.fontMetrics().size(Qt::TextSingleLine, text);
      const QRect box(
          QPoint((this->width() - size.width()) / 2, (this->height() - size.height()) / 2), size);
      painter.fillRect(box, Qt::black);
      painter.setPen(Qt::white);
      painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    drawn_ = false;
    return;
  }
  drawn_ = DrawFrame(width, height);
  if (drawn_ && renderer_->settings.glDisplayFrameRate) {
    font_.DrawFrameRate(width, height, framework::GetSeconds());
  }
}

bool GlPicture::RenderFrame(const FrameArguments& frame, TweenRenderer&) {
  frame_ = frame;
  loading_ = false;
  if (!offscreen_) {
    // Drawn now: the caller goes on to the next frame at once.
    repaint();
    return drawn_;
  }
  makeCurrent();
  offscreen_->bind();
  const int width = offscreen_->width();
  const int height = offscreen_->height();
  SetGlViewport(gl_, width, height);
  const bool drawn = DrawFrame(width, height) && ReadGlFrame(gl_, width, height, &target_);
  offscreen_->release();
  doneCurrent();
  update();
  return drawn;
}

void GlPicture::ShowBitmap(framework::AbstractBitmap* bitmap, bool loading, int) {
  frame_ = {};
  loading_ = loading;
  shown_ = QImage();
  if (bitmap && bitmap->IsValid()) {
    const QImage image = framework::ui::BitmapImage(*bitmap);
    shown_ = bitmap->bytesPerPixel >= 3 ? image.rgbSwapped() : image.copy();
  }
  repaint();
}

bool GlPicture::BeginOffscreen() {
  if (!gl_) return false;
  makeCurrent();
  offscreen_ = std::make_unique<QOpenGLFramebufferObject>(width() * devicePixelRatio(),
                                                          height() * devicePixelRatio());
  // The frame bitmap exists from here on, black until the first frame, so
  // that the export can set up its writer with the frames' size.
  const bool valid =
      offscreen_->isValid() && target_.Create(offscreen_->width(), offscreen_->height(), 3);
  if (!valid) offscreen_.reset();
  doneCurrent();
  return valid;
}

void GlPicture::EndOffscreen() {
  if (!offscreen_) return;
  makeCurrent();
  offscreen_.reset();
  doneCurrent();
  update();
}

}  // namespace player::ui

#include "player/ui/Player.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "framework/WindowPositions.h"
#include "framework/ui/CommandActions.h"
#include "framework/ui/CommandRouter.h"
#include "player/PlayerSettings.h"
#include "player/ui/PlayerResources.h"

namespace player::ui {

QPoint PlaceBeside(const QSize& window, const QRect& reference, const QRect& screen) {
  const int W = window.width();
  const int H = window.height();
  const int above = reference.top() - screen.top();
  const int below = screen.bottom() - reference.bottom();
  int top;
  if (above >= H) {
    top = reference.top() - H;
  } else if (below >= H) {
    top = reference.bottom() + 1;
  } else {
    top = above >= below ? reference.top() - H : reference.bottom() + 1;
  }
  // On the screen even when neither side has room: over the reference
  // rather than past the screen's bottom, and never above its top.
  top = std::min(top, screen.bottom() + 1 - H);
  top = std::max(top, screen.top());
  int left = screen.left();
  if (W < screen.width()) {
    left = (reference.left() + reference.right() + 1 - W) / 2;
    left = std::max(left, screen.left());
    left = std::min(left, screen.right() + 1 - W);
  }
  return {left, top};
}

QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry(), client = window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

namespace {

// Puts the window's frame, not its client area, at corner. A widget's
// move() goes by the frame it last knew, none before the window manager has
// framed the window or while it puts the frame back after full screen, and
// would put the client area at corner, a title bar too high; the window
// system's own frame position is the window manager's to honour.
void PlaceFrame(QWidget* window, const QPoint& corner) {
  if (QWindow* handle = window->windowHandle()) {
    handle->setFramePosition(corner);
  } else {
    window->move(corner);
  }
}

// The windowed place of a window that is full screen, as the place store
// takes it: the frame's corner and the client area's size.
class WindowedGeometry : public framework::WindowGeometry {
 public:
  WindowedGeometry(const QPoint& corner, const QSize& size)
      : rect_{corner.x(), corner.y(), corner.x() + size.width(), corner.y() + size.height()} {}
  framework::WindowRect FrameRect() const override { return rect_; }
  framework::WindowRect NormalRect() const override { return rect_; }
  bool IsMaximised() const override { return false; }
  bool IsMinimised() const override { return false; }
  bool IsResizable() const override { return true; }
  std::vector<framework::WindowRect> WorkAreas() const override { return {}; }
  void SetFrameRect(const framework::WindowRect&) override {}

 private:
  framework::WindowRect rect_;
};

}  // namespace

QSize FitWithin(const QSize& size, const QSize& room) {
  if (size.isEmpty() || room.isEmpty()) return size;
  if (size.width() <= room.width() && size.height() <= room.height()) return size;
  // The tighter side sets the scale; the other is rounded down, so that
  // both fit.
  const double scale =
      std::min(double(room.width()) / size.width(), double(room.height()) / size.height());
  return {std::clamp(int(size.width() * scale), 1, room.width()),
          std::clamp(int(size.height() * scale), 1, room.height())};
}

Player::Player(const RenderSettings& settings) : renderer(settings) {
  modeless = true;
  pictureFactory = [](QWidget* parent) { return std::make_unique<SoftwarePicture>(parent); };
  CommandTarget::OnCommand(kOtherWindow, [this] {
    if (focusMainWindow) focusMainWindow();
  });
  CommandTarget::OnCommand(kEscape, [this] { OnCancel(); });
  CommandTarget::OnCommand(kFullScreenHack, [this] { fullScreenHack = !fullScreenHack; });
  CommandTarget::OnUpdate(kFullScreenHack, [this](framework::ui::CommandState& state) {
    state.SetCheck(fullScreenHack ? 1 : 0);
  });
}

Player::~Player() {
  if (GetWindow()) DestroyWindow();
}

void Player::SetRoute(std::function<std::vector<framework::ui::CommandTarget*>()> route) {
  router_ = std::make_unique<framework::ui::CommandRouter>(std::move(route));
}

bool Player::HandleCommand(int id) {
  return HasWindow() && CommandTarget::HandleCommand(id);
}

bool Player::HandleUpdate(int id, framework::ui::CommandState& state) {
  return HasWindow() && CommandTarget::HandleUpdate(id, state);
}

bool Player::HasHandler(int id) const {
  return HasWindow() && CommandTarget::HasHandler(id);
}

const char* Player::GetPositionName() const {
  return kPlayerWindowPosition;
}

bool Player::EnsureWindow() {
  if (HasWindow()) return true;
  return Create() && HasWindow();
}

void Player::CreateContent(QDialog* window) {
  // A window of its own on the desktop, with the usual buttons, not a dialog
  // over the main window.
  window->setWindowFlags(Qt::Window);
  window->setWindowTitle(QString::fromStdString(movieName));
  window->setMinimumSize(1, 1);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  picture_ = nullptr;
  ReplacePicture();
  if (router_) {
    actions_ = new framework::ui::CommandActions(*router_, window);
    if (addKeys) addKeys(*this, *actions_);
  }
  window->resize(320, 240);
}

void Player::ReplacePicture() {
  QDialog* window = GetWindow();
  if (!window || !window->layout()) return;
  std::unique_ptr<PictureChild> child = pictureFactory(window);
  if (picture_) {
    QWidget* old = picture_->Widget();
    delete window->layout()->replaceWidget(old, child->Widget());
    delete old;
  } else {
    window->layout()->addWidget(child->Widget());
  }
  // The frame drawn next, at once after a swap of the drawing path, takes
  // the picture's size as its own: the picture gets the window's size now,
  // not when the layout's turn comes, and is shown, so that it draws.
  window->layout()->activate();
  if (window->isVisible()) child->Widget()->show();
  // The window owns the widget from here on.
  picture_ = child.release();
}

bool Player::OnInitDialog() {
  if (!VarlowDialog::OnInitDialog()) return false;
  last_.keyframes = {};
  last_.anchors = {};
  fullScreen_ = false;
  return true;
}

void Player::OnDestroy() {
  VarlowDialog::OnDestroy();
  // Closed in full screen (Esc), the window keeps the place it had before,
  // never the screen's, for the next window to open in.
  if (fullScreen_) {
    framework::SaveWindowPosition(WindowedGeometry(windowedFrame_, windowedSize_),
                                  GetPositionName(), framework::ui::DialogPlaceProgram());
  }
  picture_ = nullptr;
  // The window itself goes later; its keys and their timer go now.
  delete actions_;
}

bool Player::Minimised() const {
  return GetWindow() && GetWindow()->isMinimized();
}

int Player::GetClientWidth() const {
  return picture_ && !Minimised() ? picture_->Widget()->width() : 0;
}

int Player::GetClientHeight() const {
  return picture_ && !Minimised() ? picture_->Widget()->height() : 0;
}

bool Player::RenderFrame(const FrameArguments& frame) {
  last_ = frame;
  return Redraw();
}

bool Player::Redraw() {
  if (last_.keyframes.empty() || last_.count <= 0 || !picture_) return false;
  const int width = GetClientWidth();
  const int height = GetClientHeight();
  if (width <= 0 || height <= 0) return false;
  const bool fixed = fixedRenderWidth != 0 && fixedRenderHeight != 0;
  renderer.outputWidth = fixed ? fixedRenderWidth : width;
  renderer.outputHeight = fixed ? fixedRenderHeight : height;
  return picture_->RenderFrame(last_, renderer);
}

void Player::ShowBitmap(framework::AbstractBitmap* bitmap, bool loading) {
  if (!bitmap) {
    last_.keyframes = {};
    last_.anchors = {};
  }
  if (picture_) picture_->ShowBitmap(bitmap, loading, last_.cycleOffset);
}

void Player::OnSize(framework::ui::SizeType type, int cx, int cy) {
  VarlowDialog::OnSize(type, cx, cy);
  if (type == framework::ui::SizeType::kMinimised) return;
  Redraw();
  if (clientSizeChanged) clientSizeChanged(GetClientWidth(), GetClientHeight());
}

void Player::PlaceWindow(int width, int height, const QRect& reference,
                         const QMargins& referenceFrame) {
  if (fullScreen_) SetFullScreen(false);
  QDialog* window = GetWindow();
  if (!window) return;
  QScreen* screen = QGuiApplication::screenAt(reference.center());
  if (!screen) screen = window->screen();
  const QRect screenArea = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const QRect workArea = screen ? screen->availableGeometry() : screenArea;
  // The frame's thickness, once the window manager has told it; before,
  // that of the reference window, which has the same decoration.
  QMargins frame = FrameMargins(*window);
  if (frame.isNull()) frame = referenceFrame;
  const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  // A multiple of a large movie may be larger than the screen: the window,
  // frame and all, is made to fit the work area, so that it covers neither
  // the panels nor more of the screen than there is.
  const QSize client = FitWithin(QSize(width, height), workArea.size() - frameSize);
  const QPoint corner = PlaceBeside(client + frameSize, reference, screenArea);
  window->resize(client);
  PlaceFrame(window, corner);
  window->update();
}

void Player::SetFullScreen(bool on) {
  QDialog* window = GetWindow();
  if (!window || on == fullScreen_) {
    fullScreen_ = on;
    return;
  }
  fullScreen_ = on;
  if (on) {
    windowedSize_ = window->size();
    windowedFrame_ = window->frameGeometry().topLeft();
    if (fullScreenHack) {
      // One pixel short of the screen, frameless and on top: a window the
      // window manager leaves as it is.
      const QRect screen = window->screen() ? window->screen()->geometry() : QRect();
      window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
      window->setGeometry(screen.adjusted(0, 0, 0, -1));
      window->show();
    } else {
      window->showFullScreen();
    }
  } else {
    window->setWindowFlags(Qt::Window);
    window->showNormal();
    window->resize(windowedSize_);
    PlaceFrame(window, windowedFrame_);
  }
  window->raise();
  window->activateWindow();
}

}  // namespace player::ui

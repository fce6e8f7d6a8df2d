/*
 * Runs the window the movie is seen in, from its making to its closing. A frame's arguments are
 * stored first and then drawn through the renderer and the picture child, so a resize can draw the
 * same frame again without the caller. The picture belongs to the window and is held here by a
 * plain pointer, which has to be cleared whenever the window goes. A Player without a window stays
 * usable: it turns commands away and draws nothing.
 */
#include "player/ui/Player.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/ui/CommandActions.h"
#include "framework/ui/CommandRouter.h"
#include "player/PlayerSettings.h"
#include "player/ui/PlayerResources.h"

namespace player::ui {

// QRect's bottom and right are the last pixels inside, hence the + 1 where an edge is meant. On a
// 1920 by 1080 screen at 0, 0, with the reference at 800, 500 and 300 by 200 in size, a 400 by 300
// window goes to 750, 200. One 800 high fits neither above (500 free) nor below (380), so it takes
// the larger side, and its top of -300 is raised to 0, over the reference.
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
  top = std::max(top, screen.top());
  int left = screen.left();
  if (W < screen.width()) {
    left = (reference.left() + reference.right() + 1 - W) / 2;
    left = std::max(left, screen.left());
    left = std::min(left, screen.right() + 1 - W);
  }
  return {left, top};
}

Player::Player(const RenderSettings& settings) : renderer(settings) {
  modeless = true;
  pictureFactory = [](QWidget* parent) { return std::make_unique<SoftwarePicture>(parent); };
  // The callback is looked up when the command runs, so it may be set after construction.
  CommandTarget::OnCommand(kOtherWindow, [this] {
    if (focusMainWindow) focusMainWindow();
  });
  CommandTarget::OnCommand(kEscape, [this] { OnCancel(); });
  CommandTarget::OnCommand(kFullScreenHack, [this] { fullScreenHack = !fullScreenHack; });
  CommandTarget::OnUpdate(kFullScreenHack, [this](framework::ui::CommandState& state) {
    state.SetCheck(fullScreenHack ? 1 : 0);
  });
}

// The window is taken down while this is still a Player: virtual calls made from a base class's
// destructor no longer reach the overrides here.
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
  // ReplacePicture adds a child or swaps one depending on this pointer, so one left from an
  // earlier window must not survive.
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
    // replaceWidget hands back the layout item that held the old widget, which is the caller's to
    // delete; the widget itself is deleted separately.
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
  // With the keyframes emptied, Redraw returns false until RenderFrame stores a new frame. The
  // spans do not own what they point at.
  last_.keyframes = {};
  last_.anchors = {};
  fullScreen_ = false;
  return true;
}

void Player::OnDestroy() {
  VarlowDialog::OnDestroy();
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
  // One size alone counts as none. With 640 by 480 set in a 320 by 240 window, the renderer's
  // output is 640 by 480 and the software picture scales it while painting.
  const bool fixed = fixedRenderWidth != 0 && fixedRenderHeight != 0;
  renderer.outputWidth = fixed ? fixedRenderWidth : width;
  renderer.outputHeight = fixed ? fixedRenderHeight : height;
  return picture_->RenderFrame(last_, renderer);
}

// A bitmap that is not null leaves the last frame stored, so a later Redraw puts that frame back
// in its place.
void Player::ShowBitmap(framework::AbstractBitmap* bitmap, bool loading) {
  if (!bitmap) {
    last_.keyframes = {};
    last_.anchors = {};
  }
  if (picture_) picture_->ShowBitmap(bitmap, loading, last_.cycleOffset);
}

void Player::OnSize(framework::ui::SizeType type, int cx, int cy) {
  VarlowDialog::OnSize(type, cx, cy);
  // Minimising is not passed on, so the listener never takes the zero client size of that state
  // for a real one.
  if (type == framework::ui::SizeType::kMinimised) return;
  Redraw();
  if (clientSizeChanged) clientSizeChanged(GetClientWidth(), GetClientHeight());
}

void Player::PlaceWindow(int width, int height, const QRect& reference,
                         const QSize& referenceFrame) {
  // Leaving full screen restores the old rectangle, so it has to come before the new one is set.
  if (fullScreen_) SetFullScreen(false);
  QDialog* window = GetWindow();
  if (!window) return;
  // No screen is found when the reference's centre lies outside all of them; the window's own
  // screen serves then.
  QScreen* screen = QGuiApplication::screenAt(reference.center());
  if (!screen) screen = window->screen();
  const QRect screenArea = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // The frame's thickness, once the window manager has told it; before,
  // that of the reference window, which has the same decoration.
  QSize frame = window->frameGeometry().size() - window->size();
  if (frame.isEmpty() && !referenceFrame.isEmpty()) frame = referenceFrame;
  // The place is worked out with the frame, the resize without it, as Qt's move and resize expect:
  // 320 by 240 with a frame of 8 by 30 is placed as 328 by 270.
  window->move(PlaceBeside(QSize(width, height) + frame, reference, screenArea));
  window->resize(width, height);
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
    windowed_ = window->frameGeometry();
    // The corner is the frame's but the size is the client's, which are the values move and resize
    // take on the way back.
    windowed_.setSize(window->size());
    if (fullScreenHack) {
      // One pixel short of the screen, frameless and on top: a window the
      // window manager leaves as it is.
      const QRect screen = window->screen() ? window->screen()->geometry() : QRect();
      // Changing the flags of a visible window hides it, so a show call has to follow, here and on
      // the way back.
      window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
      window->setGeometry(screen.adjusted(0, 0, 0, -1));
      window->show();
    } else {
      window->showFullScreen();
    }
  } else {
    window->setWindowFlags(Qt::Window);
    window->showNormal();
    window->move(windowed_.topLeft());
    window->resize(windowed_.size());
  }
  window->raise();
  window->activateWindow();
}

}  // namespace player::ui

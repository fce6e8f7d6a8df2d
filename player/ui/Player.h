// The display window, in which the movie is seen: a top-level window of its
// own beside the main window, filled by one picture child. One Player exists
// for the whole run; its window is made when the main window first needs
// it, may be closed by the user (Esc, the close box) and is made again by
// the next frame. It owns the renderer, keeps the arguments of the last
// frame so that it can draw it again, follows its size, and switches
// between a window and the full screen.
#pragma once

#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/CommandActions.h"
#include "framework/ui/CommandTarget.h"
#include "framework/ui/VarlowDialog.h"
#include "player/TweenRenderer.h"
#include "player/ui/PictureChild.h"

namespace framework::ui {
class CommandRouter;
}  // namespace framework::ui

namespace player::ui {

// The top left corner for a window of the given size, frame included,
// beside the reference rectangle on the screen: above it when there is room,
// else below, else on the side with more room, never above the screen;
// centred on it across and kept within the screen, or at the screen's left
// edge when the window is as wide as the screen.
QPoint PlaceBeside(const QSize& window, const QRect& reference, const QRect& screen);

class Player : public framework::ui::VarlowDialog, public framework::ui::CommandTarget {
 public:
  // Makes the picture child of a new window. The software picture unless a
  // back end installs another.
  using PictureFactory = std::function<std::unique_ptr<PictureChild>(QWidget* parent)>;

  explicit Player(const RenderSettings& settings);
  ~Player() override;

  // Makes the window when there is none, shown; false when it cannot be.
  bool EnsureWindow();
  bool HasWindow() const { return GetWindow() != nullptr; }

  // Stores the arguments as the last frame's and draws them at the fixed
  // render size, or the window's own; false when nothing was drawn (no
  // keyframes, no window, a window of no size or minimised, a render that
  // drew nothing).
  bool RenderFrame(const FrameArguments& frame);
  // The last frame again; false as RenderFrame.
  bool Redraw();
  // Shows the bitmap at once (a keyframe while the movie loads); null shows
  // black and forgets the last frame's keyframes, so that nothing is drawn
  // again from them.
  void ShowBitmap(framework::AbstractBitmap* bitmap, bool loading);

  // Sizes the window for a client area of width x height and places it
  // beside the reference rectangle (the main window's, frame included):
  // above it when there is room, else below, else on the side with more
  // room; centred on it across, within the screen. Leaves full screen first.
  // referenceFrame is the reference window's decoration (frame size less
  // client size), taken for this window's own until that is known.
  void PlaceWindow(int width, int height, const QRect& reference, const QSize& referenceFrame = {});
  // Full screen on or off. Without a window only the flag changes; a new
  // window starts in a window.
  void SetFullScreen(bool on);
  bool FullScreen() const { return fullScreen_; }

  int GetClientWidth() const;
  int GetClientHeight() const;
  // The picture child of the window; null without one.
  PictureChild* Picture() const { return picture_; }
  // Puts a new picture child from the factory in the place of the present
  // one (the drawing path changed); nothing without a window.
  void ReplacePicture();

  // Frames at this size instead of the window's when both are non-zero
  // (the export).
  int fixedRenderWidth = 0;
  int fixedRenderHeight = 0;
  // The caption of new windows: the movie's file name.
  std::string movieName;
  // Takes one pixel off the full screen's height.
  bool fullScreenHack = false;

  TweenRenderer renderer;
  PictureFactory pictureFactory;

  // Heard by the main window: every change of the client size, and F2 or
  // Ctrl+Tab in this window.
  std::function<void(int width, int height)> clientSizeChanged;
  std::function<void()> focusMainWindow;
  // The keys of this window run these commands through this route: this
  // window first, then the main window.
  std::function<void(Player& player, framework::ui::CommandActions& actions)> addKeys;
  void SetRoute(std::function<std::vector<framework::ui::CommandTarget*>()> route);

  // Commands reach this window only while it exists.
  bool HandleCommand(int id) override;
  bool HandleUpdate(int id, framework::ui::CommandState& state) override;
  bool HasHandler(int id) const override;

  const char* GetPositionName() const override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnSize(framework::ui::SizeType type, int cx, int cy) override;

 protected:
  void CreateContent(QDialog* window) override;

 private:
  bool Minimised() const;

  FrameArguments last_;
  PictureChild* picture_ = nullptr;  // owned by the window
  bool fullScreen_ = false;
  // Where the window was before it went full screen, frame included.
  QRect windowed_{0, 0, 320, 240};
  std::unique_ptr<framework::ui::CommandRouter> router_;
  // The window's keys; gone with the window at once, never later than
  // router_.
  QPointer<framework::ui::CommandActions> actions_;
};

}  // namespace player::ui

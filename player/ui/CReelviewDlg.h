// The player's main window: the transport buttons, the zoom and speed
// sliders, the colour-cycling controls and the menu of every command. It
// owns the movie, the playback and the settings, and drives the display
// window (Player), in which the frames are drawn. The program runs while it
// is open.
//
// Playback runs inside the command that starts it: a loop that moves the
// playback model on by the time that passed, draws the frame and lets every
// other event (the commands among them) run between two frames, until
// nothing moves any more.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/CommandActions.h"
#include "framework/ui/CommandTarget.h"
#include "framework/ui/VarlowDialog.h"
#include "player/MainDialogSettings.h"
#include "player/PlaybackModel.h"
#include "player/ZoomMovie.h"
#include "player/ui/ClampingSpinBox.h"
#include "player/ui/Player.h"

class QMenuBar;
class QSlider;

namespace framework::ui {
class CommandRouter;
}  // namespace framework::ui

namespace player::ui {

class CAboutDlg;
class TransportButton;

class CReelviewDlg : public framework::ui::VarlowDialog, public framework::ui::CommandTarget {
 public:
  // Reads the settings and counts this start.
  CReelviewDlg();
  ~CReelviewDlg() override;

  // Shows the window and, once it is placed on the screen, opens the movie
  // when a path is given. False when the window cannot be made.
  bool Start(const std::string& moviePath);

  // Makes the path the current movie, loads it and starts playing it.
  void OpenMovie(const std::string& path);
  // Reads the movie, showing each keyframe as it arrives.
  void LoadMovie(const std::string& path);
  // Controls after a load, and while playing.
  void ResetControls();
  void EnableMovieControls(bool enabled);
  void EnableSeekControls(bool enabled, double position);
  // Sizes the display window to SizeMultiplier times the first keyframe and
  // draws the position.
  void ApplySizeMultiplier();
  // Draws the position at the display window's size (0 x 0) or at the size
  // given; false when no frame was drawn.
  bool RenderPosition(int width, int height);
  // Plays until nothing moves; returns at once when already playing.
  void PlayLoop();
  // Runs a command of either window through the main window's route, as its
  // keys and menu do: nothing when its update rule disables it.
  bool Execute(int id);

  const std::string& MoviePath() const { return moviePath_; }
  ZoomMovie& Movie() { return movie_; }
  PlaybackModel& Model() { return model_; }
  Player& PlayerWindow() { return player_; }
  const MainDialogSettings& Settings() const { return settings_; }
  bool InPlayLoop() const { return inPlayLoop_; }
  framework::ui::CommandActions* Actions() const { return actions_; }

  // The clock the play loop measures passes by, in seconds; the steady
  // clock unless a test sets its own.
  std::function<double()> clock;
  // The explorer's program file, started by "&Explore From Here"; the one
  // beside this program unless a test sets another.
  std::string explorerPath;
  // Whether an OpenGL back end is there to switch to (it then also sets the
  // display window's picture factory). Without one, "Use &OpenGL" and the
  // OpenGL settings stay disabled and a stored "UseOpenGL" draws in
  // software.
  bool openGLAvailable = false;
  // Runs the export ("Save As &AVI or PNGs..."); the command is disabled
  // while there is none.
  std::function<void()> exportFrames;
  // Heard once the window has closed: the program ends.
  std::function<void()> closed;

  const char* GetPositionName() const override;
  int GetMaxExtraHeight() const override { return 0; }
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  void OnSize(framework::ui::SizeType type, int cx, int cy) override;
  void OnCommand(int id) override;

 protected:
  void CreateContent(QDialog* window) override;

 private:
  // Registers the handlers and update rules of every command.
  void AddCommands();
  void On(int id, Handler handler) { CommandTarget::OnCommand(id, std::move(handler)); }
  void Rule(int id, UpdateHandler rule) { CommandTarget::OnUpdate(id, std::move(rule)); }
  void BuildMenu(QMenuBar* bar);
  void AddKeys(QWidget* host, framework::ui::CommandActions& actions);

  bool Loaded() const { return movie_.loadedCount > 0; }
  // The keyframes' byte order and the display window's picture as the
  // drawing path (software or OpenGL) wants them.
  void FollowDrawingPath();
  bool EnsurePlayer();
  // Handles every waiting event; false when the program is closing.
  bool PumpPlayerMessages();
  void InvalidateTransportButtons();
  void Play(Direction direction);
  void StopStartPlaying();
  void SetZoomSpeedFromSlider(int position);
  void ShowZoomSpeed();
  void ShowFrameRate();
  void ShowCyclingControls();
  void LoadPerFileSettings();
  void SavePerFileSettings();
  void SaveSettings();
  void ExploreFromHere();
  void ShowInfo();
  void ShowAbout();
  void ShowHelp();
  void OpenDialog();
  void SetSizeMultiplier(int multiplier);
  void ToggleRender(bool RenderSettings::*flag, bool redraw);
  // The main window's rectangle on the screen, frame included, and its
  // frame's thickness (frame size less client size).
  QRect ScreenRect() const;
  QSize FrameSize() const;

  MainDialogSettings settings_;
  ZoomMovie movie_;
  PlaybackModel model_;
  Player player_;
  FrameRateSamples frameRate_;
  std::string moviePath_;
  bool appClosing_ = false;
  bool inPlayLoop_ = false;
  bool resumeBackward_ = false;

  std::unique_ptr<framework::ui::CommandRouter> router_;
  QPointer<framework::ui::CommandActions> actions_;
  QSlider* levelSlider_ = nullptr;
  QSlider* speedSlider_ = nullptr;
  ClampingSpinBox* cycleSpeed_ = nullptr;
  TransportButton* transport_[5] = {};
  std::unique_ptr<CAboutDlg> about_;
};

}  // namespace player::ui

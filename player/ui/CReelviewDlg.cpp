/*
 * Runs the player's main window: it builds the controls and menu, loads movies and turns playback
 * state into frames in a separate display window. The keyframes are in movie_, position, speeds
 * and directions in model_, and the drawing and its window in player_. Commands and sliders change
 * model_ and then call RenderPosition, which draws and brings the zoom controls up to date.
 * PlayLoop pumps messages itself, so handlers run nested inside it and steer or end it through
 * model_. Opening loads the movie, applies its own settings and refreshes the controls before
 * playback is queued.
 */
#include "player/ui/CReelviewDlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <vector>

#include "framework/EventTrace.h"
#include "framework/FileHelpers.h"
#include "framework/NumberText.h"
#include "framework/ReplacingFile.h"
#include "framework/StreamIOFile.h"
#include "framework/TextHelpers.h"
#include "framework/VerticalBlank.h"
#include "framework/ui/CommandActions.h"
#include "framework/ui/CommandRouter.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/HelpWindow.h"
#include "framework/ui/ShellHelpers.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/WidgetDialogProcessor.h"
#include "platform/FileSystem.h"
#include "player/ExploreFromHere.h"
#include "player/PerMovieSettings.h"
#include "player/PlayerSettings.h"
#include "player/ui/CAboutDlg.h"
#include "player/ui/PlayerCommands.h"
#include "player/ui/PlayerResources.h"
#include "player/ui/TransportButton.h"
#include "player/ui/ZoomInfo.h"

namespace player::ui {

namespace {

using framework::ui::CommandState;
using framework::ui::DialogUnitsToPixels;

constexpr char kTitle[] = "KV Movie Player";
// How long the first movie waits for the window manager to place the main
// window.
constexpr int kPlacementWaitMs = 1000;
// A settings file is a few short lines; anything larger is someone else's.
constexpr size_t kMaxSettingsFileBytes = 65536;
constexpr char kHeaderCut[] =
    "Not enough data: the file ends inside the movie's header, so it is incomplete or no KV "
    "Movie file.";

// The movie stopped loading at the end of the file, loaded keyframes in.
std::string IncompleteMovieText(int loaded, int frames) {
  if (loaded == 0) return "The movie file ends before its first keyframe and is incomplete.";
  // Keyframes are numbered from 0: with 5 of 20 loaded, the text names keyframe 4 as the last one
  // and says that 5 of 20 play.
  return framework::FormatString(
      "The movie file ends after keyframe %d and is incomplete: %d of its %d keyframes play.",
      loaded - 1, loaded, frames);
}

// A steady clock does not jump when the system time is set. Its start is arbitrary, so only
// differences between two readings mean anything.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A path without a slash is returned whole; one that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Reads the settings and connects the parts, but makes no window; Start does that. The speeds and
// the full-screen flag are copied to the objects that use them while running, and SaveSettings
// copies them back.
CReelviewDlg::CReelviewDlg()
    : VarlowDialog(102), settings_(MainDialogSettings::Read()), player_(RenderSettings::Read()) {
  modeless = true;
  MainDialogSettings::CountStart(settings_.usageCount);
  model_.ZoomSpeed = settings_.zoomSpeed;
  model_.RotateSpeed = settings_.rotateSpeed;
  player_.fullScreenHack = settings_.fullScreenHack;
  clock = SteadySeconds;
  explorerPath =
      (QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane")).toStdString();
  // Commands from this window are offered to the dialog first and then to the player; the display
  // window's route below has the opposite order. Where both could answer a command, the window it
  // came from decides.
  router_ = std::make_unique<framework::ui::CommandRouter>([this] {
    return std::vector<framework::ui::CommandTarget*>{this, &player_};
  });
  player_.SetRoute([this] { return std::vector<framework::ui::CommandTarget*>{&player_, this}; });
  player_.addKeys = [this](Player& player, framework::ui::CommandActions& actions) {
    AddKeys(player.GetWindow(), actions);
  };
  player_.focusMainWindow = [this] {
    if (QDialog* window = GetWindow()) window->activateWindow();
  };
  player_.clientSizeChanged = [this](int width, int height) {
    SetItemText(kWindowSizeText, framework::FormatString("%dx%d", width, height));
  };
  AddCommands();
}

// The window goes while the members still exist and virtual calls still reach this class's
// overrides. In a base class destructor neither would hold any more.
CReelviewDlg::~CReelviewDlg() {
  if (GetWindow()) DestroyWindow();
}

const char* CReelviewDlg::GetPositionName() const {
  return kMainDialogPosition;
}

// Keeps three things in agreement: the OpenGL flag, the colour order of the keyframes (red first
// for OpenGL, blue first for software) and the player's picture. Call it after each change of
// useOpenGL and before the next frame is drawn. openGLAvailable must have its value before Start
// calls this.
void CReelviewDlg::FollowDrawingPath() {
  // Without a back end to draw them, OpenGL frames are software ones.
  RenderSettings& flags = player_.renderer.settings;
  if (!openGLAvailable) flags.useOpenGL = false;
  movie_.SetByteOrder(flags.useOpenGL ? ZoomMovie::ByteOrder::kRedGreenBlue
                                      : ZoomMovie::ByteOrder::kBlueGreenRed);
  player_.ReplacePicture();
}

// The result tells only whether the main window was made. A movie given here is opened later from
// a timer, so its failure shows as a message and not as false.
bool CReelviewDlg::Start(const std::string& moviePath) {
  FollowDrawingPath();
  if (!Create() || !GetWindow()) return false;
  if (moviePath.empty()) return true;
  // The display window goes beside this one: once the window manager has
  // framed and placed it, or after a while without a window manager.
  QDialog* window = GetWindow();
  auto* wait = new QTimer(window);
  QElapsedTimer waited;
  waited.start();
  // The lambda's copy of waited keeps the start time, so elapsed counts from Start. The window is
  // the connection's context and the timer's parent, so nothing fires after it is gone.
  const auto open = [this, window, wait, waited, moviePath] {
    // Until the window manager adds its title bar and borders, the outer and the inner size are
    // equal.
    const bool framed = window->frameGeometry().size() != window->size();
    if (!framed && waited.elapsed() < kPlacementWaitMs) return;
    // Stopped before OpenMovie, which can show message boxes; their event loops would let the
    // timer fire again and open the movie twice. deleteLater is used because this code runs inside
    // the timer's own signal.
    wait->stop();
    wait->deleteLater();
    OpenMovie(moviePath);
  };
  QObject::connect(wait, &QTimer::timeout, window, open);
  wait->start(10);
  return true;
}

bool CReelviewDlg::Execute(int id) {
  return router_->Execute(id);
}

// ---------------------------------------------------------------------------
// The window and its controls

void CReelviewDlg::CreateContent(QDialog* window) {
  window->setWindowTitle(QString::fromUtf8(kTitle));
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QMenuBar(window);
  layout->setMenuBar(bar);
  auto* content = new QWidget(window);
  layout->addWidget(content);

  const QFontMetrics metrics(window->font());
  // Makes the control a direct child of content, which the search for the least width below relies
  // on. Coordinates are dialog units, and id 0 would leave the control unregistered.
  const auto place = [&](QWidget* control, int id, int x, int y, int width, int height) {
    control->setParent(content);
    control->setGeometry(DialogUnitsToPixels(metrics, x, y, width, height));
    if (id != 0) RegisterItem(id, control);
    return control;
  };
  // A label at least as wide as its widest text (in this font, which may
  // be wider than the template's); a right-aligned one grows to the left.
  const auto label = [&](const char* text, int id, int x, int y, int width, Qt::Alignment align,
                         const char* widest = nullptr) {
    // The widest text is set just to measure it, before the real text replaces it.
    auto* control = new QLabel(QString::fromUtf8(widest ? widest : text));
    const int needed = control->sizeHint().width();
    control->setText(QString::fromUtf8(text));
    control->setAlignment(align | Qt::AlignVCenter);
    place(control, id, x, y, width, 9);
    if (needed <= control->width()) return;
    QRect frame = control->geometry();
    // The right edge stays in place: a label from x 82 to 111 that needs 40 pixels gets the left
    // edge 111 + 1 - 40 = 72.
    if (align & Qt::AlignRight) {
      frame.setLeft(frame.right() + 1 - needed);
    } else {
      frame.setWidth(needed);
    }
    control->setGeometry(frame);
  };

  const struct {
    int id;
    TransportButton::Picture picture;
    const char* text;
    const char* tip;
  } buttons[] = {
      {kFirstFrameButton, TransportButton::Picture::kFirst, "|<", "Go to first frame"},
      {kPlayBackwardButton, TransportButton::Picture::kBackward, "<", "Play backwards"},
      {kStopButton, TransportButton::Picture::kStop, "[]", "Stop"},
      {kPlayForwardButton, TransportButton::Picture::kForward, ">", "Play forward (Ctrl+P)"},
      {kLastFrameButton, TransportButton::Picture::kLast, ">|", "Go to last frame"},
  };
  // The table's order is also the order of transport_, and InvalidateTransportButtons relies on
  // indices 1 to 3 being backward, stop and forward. The last button starts at 6 + 22 * 4 = 94 and
  // ends at 114, clear of the next one at 122.
  for (int i = 0; i < 5; ++i) {
    auto* button = new TransportButton(buttons[i].picture, QString::fromUtf8(buttons[i].text));
    button->setToolTip(QString::fromUtf8(buttons[i].tip));
    place(button, buttons[i].id, 6 + 22 * i, 5, 20, 15);
    transport_[i] = button;
  }
  auto* explore = new QPushButton(QStringLiteral("&Explore From Here"));
  // Push buttons in a QDialog are auto-default, so without this the Enter key could press it.
  explore->setAutoDefault(false);
  explore->setToolTip(QStringLiteral("Load this frame into Kel Vane for further exploration"));
  place(explore, kExploreButton, 122, 5, 98, 15);

  const auto slider = [&](const char* tip, int id, int x, int y, int width) {
    auto* control = new QSlider(Qt::Horizontal);
    control->setTickPosition(QSlider::NoTicks);
    control->setToolTip(QString::fromUtf8(tip));
    place(control, id, x, y, width, 13);
    return control;
  };

  // The group box is a sibling of the controls drawn inside it, not their parent. Qt stacks later
  // siblings on top, so it has to be made before them or it would cover them and take their
  // clicks.
  place(new QGroupBox(QStringLiteral("&Number of Zooms")), kZoomGroup, 4, 23, 218, 38);
  levelSlider_ = slider("Set current zoom level", kLevelSlider, 10, 33, 160);
  label("1000.00", kZoomText, 174, 35, 42, Qt::AlignRight, "8888.88");
  label("Maximum zoom:", kMaxZoomLabel, 10, 48, 70, Qt::AlignLeft);
  label("1000", kMaxZoomText, 82, 48, 40, Qt::AlignLeft, "88888");

  place(new QGroupBox(QStringLiteral("Zooms &Per Second")), kSpeedGroup, 4, 64, 112, 30);
  speedSlider_ = slider("Set zoom speed", kSpeedSlider, 10, 75, 70);
  label("2.0", kSpeedText, 82, 77, 30, Qt::AlignRight, "88.888");

  label("Frame rate:", kFrameRateLabel, 122, 67, 62, Qt::AlignLeft);
  label("0", kFrameRateText, 184, 67, 40, Qt::AlignLeft, "8888.8");
  label("Animation size:", kAnimationSizeLabel, 122, 77, 62, Qt::AlignLeft);
  label("0x0", kAnimationSizeText, 184, 77, 40, Qt::AlignLeft, "8888x8888");
  label("Window size:", kWindowSizeLabel, 122, 87, 62, Qt::AlignLeft);
  label("0x0", kWindowSizeText, 184, 87, 40, Qt::AlignLeft, "8888x8888");

  auto* cycle = new QCheckBox(QStringLiteral("C&ycle colours"));
  cycle->setToolTip(QStringLiteral("Enables colour cycling"));
  place(cycle, kCycleCheck, 6, 100, 74, 10);
  auto* backwards = new QCheckBox(QStringLiteral("Cycle bac&kwards"));
  backwards->setToolTip(QStringLiteral("Reverses the colour cycling direction"));
  place(backwards, kCycleBackwardsCheck, 84, 100, 90, 10);
  auto* speedLabel = new QLabel(QStringLiteral("Cyc&le speed:"));
  place(speedLabel, kCycleSpeedLabel, 6, 116, 56, 9);
  cycleSpeed_ = new ClampingSpinBox;
  cycleSpeed_->setRange(kMinCyclingSpeed, kMaxCyclingSpeed);
  cycleSpeed_->setValue(model_.ColorCyclingSpeed);
  // Typing 120 then reports one change when the editing ends, not 1, 12 and 120 in turn.
  cycleSpeed_->setKeyboardTracking(false);
  cycleSpeed_->setToolTip(QStringLiteral("Sets the colour cycling speed, in colours per second"));
  place(cycleSpeed_, kCycleSpeedBox, 62, 114, 38, 13);
  speedLabel->setBuddy(cycleSpeed_);
  place(new QCheckBox(QStringLiteral("&Vertical Sync")), kVSyncCheck, 122, 115, 90, 10);

  // Room for every control, those widened for their texts included.
  QSize least = DialogUnitsToPixels(metrics, 0, 0, 228, 132).size();
  const int margin = DialogUnitsToPixels(metrics, 0, 0, 4, 0).width();
  // Direct children only: a spin box has child widgets of its own, whose geometry is relative to
  // the spin box. right() is the last pixel inside, hence the + 1: a control ending at pixel 459
  // with a margin of 8 asks for a width of 468.
  for (QWidget* control : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    least.setWidth(std::max(least.width(), control->geometry().right() + 1 + margin));
  content->setMinimumSize(least);
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Widening stretches the zoom group and its slider and moves the zoom
  // text with the right edge; the height stays.
  this->layout = {{kZoomGroup, 1, 2}, {kLevelSlider, 1, 2}, {kZoomText, 0, 2}};

  // Runs for the user's moves. Code that moves the slider to match the model blocks its signals,
  // or the coarser slider position would come back through here and overwrite the exact one.
  QObject::connect(levelSlider_, &QSlider::valueChanged, content, [this](int position) {
    model_.SetZoomFromSlider(position);
    RenderPosition(0, 0);
  });
  QObject::connect(speedSlider_, &QSlider::valueChanged, content,
                   [this](int position) { SetZoomSpeedFromSlider(position); });
  QObject::connect(cycleSpeed_, &QSpinBox::valueChanged, content,
                   [this](int speed) { model_.ColorCyclingSpeed = speed; });

  actions_ = new framework::ui::CommandActions(*router_, window);
  BuildMenu(bar);
  AddKeys(window, *actions_);
}

// The menu comes as a flat list of rows. The vector open is the stack of popups begun but not
// ended, so a popup row nests in the last one, or in the bar when none is open. Each popup needs
// its end row, and items and separators must lie inside a popup, as back() needs a stack that is
// not empty.
void CReelviewDlg::BuildMenu(QMenuBar* bar) {
  std::vector<QMenu*> open;
  auto* sizes = new QActionGroup(bar);
  sizes->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (const MenuRow& row : MenuRows()) {
    switch (row.kind) {
      case MenuRow::kPopup: {
        QMenu* menu = open.empty() ? bar->addMenu(QString::fromUtf8(row.text))
                                   : open.back()->addMenu(QString::fromUtf8(row.text));
        actions_->WatchMenu(menu);
        open.push_back(menu);
        break;
      }
      case MenuRow::kEnd:
        open.pop_back();
        break;
      case MenuRow::kSeparator:
        open.back()->addSeparator();
        break;
      case MenuRow::kItem: {
        QAction* action = actions_->Add(row.id, QString::fromUtf8(row.text));
        // The four window sizes exclude one another: the shared group keeps one of them checked at
        // a time.
        if (row.id == kNormalSize || row.id == kDoubleSize || row.id == kTripleSize ||
            row.id == kQuadrupleSize) {
          action->setCheckable(true);
          sizes->addAction(action);
        }
        open.back()->addAction(action);
        break;
      }
    }
  }
}

void CReelviewDlg::AddKeys(QWidget* host, framework::ui::CommandActions& actions) {
  for (const CommandKey& entry : CommandKeys()) actions.AddShortcut(entry.id, entry.key, host);
}

// At the first start no movie is loaded, so ResetControls empties the texts, and
// EnableMovieControls greys the controls and gives the sliders their ranges.
bool CReelviewDlg::OnInitDialog() {
  if (!VarlowDialog::OnInitDialog()) return false;
  ResetControls();
  EnableMovieControls(false);
  SetItemChecked(kVSyncCheck, settings_.vSync);
  return true;
}

void CReelviewDlg::OnSize(framework::ui::SizeType type, int cx, int cy) {
  VarlowDialog::OnSize(type, cx, cy);
  // The base class has just laid out the controls, and this text moves with the right edge, so it
  // is painted again.
  if (QWidget* zoom = GetItem(kZoomText)) zoom->update();
}

// May run inside a PlayLoop that is still on the stack, because that loop pumps messages. The
// closing flag is therefore set first, so that the next check ends the loop, and the display
// window goes before this one.
void CReelviewDlg::OnDestroy() {
  appClosing_ = true;
  player_.DestroyWindow();
  if (about_) about_->DestroyWindow();
  VarlowDialog::OnDestroy();
  // The code that can still run after this, such as the end of PlayLoop, tests these pointers for
  // null before it uses them.
  levelSlider_ = speedSlider_ = nullptr;
  cycleSpeed_ = nullptr;
  // The window itself goes later; its actions and their timer go now.
  delete actions_;
  for (TransportButton*& button : transport_) button = nullptr;
  // Called last, when the windows are gone and the pointers cleared.
  if (closed) closed();
}

void CReelviewDlg::OnOK() {
  appClosing_ = true;
  VarlowDialog::OnOK();
}

// There is nothing to take back in this dialog, so cancelling closes it just as OK does.
void CReelviewDlg::OnCancel() {
  OnOK();
}

// OK and Cancel go to the dialog itself; other ids go straight to this object's handlers and not
// through router_. OpenMovie uses this path too, to start playing.
void CReelviewDlg::OnCommand(int id) {
  if (id == framework::ui::IDOK || id == framework::ui::IDCANCEL) {
    VarlowDialog::OnCommand(id);
    return;
  }
  // A button or check box: its window says whether it may be used.
  CommandTarget::HandleCommand(id);
}

QRect CReelviewDlg::ScreenRect() const {
  QDialog* window = GetWindow();
  return window ? window->frameGeometry() : QRect();
}

// What the title bar and borders add to the window: an outer size of 458x293 around 456x264 gives
// 2x29. It is 0x0 before the window is framed and an invalid size without a window.
QSize CReelviewDlg::FrameSize() const {
  QDialog* window = GetWindow();
  return window ? window->frameGeometry().size() - window->size() : QSize();
}

// ---------------------------------------------------------------------------
// Opening and loading

void CReelviewDlg::OpenMovie(const std::string& path) {
  // Set before anything else, because EnsurePlayer, LoadPerFileSettings and ResetControls take the
  // path from here and not as an argument.
  moviePath_ = path;
  LoadMovie(path);
  // A movie without a single usable keyframe leaves no empty display window behind.
  if (!Loaded() && player_.HasWindow()) player_.DestroyWindow();
  // Comes before the two calls below, which show the zoom speed and cycling values that the
  // movie's settings file may have changed.
  LoadPerFileSettings();
  ResetControls();
  EnableMovieControls(Loaded());
  if (Loaded()) {
    // Playing starts once this command is done.
    QMetaObject::invokeMethod(
        GetWindow(), [this] { OnCommand(kPlayForwardButton); }, Qt::QueuedConnection);
  }
}

// The name is set first, so that the player has it if a window must be made. Returns false when
// there is no window to draw in.
bool CReelviewDlg::EnsurePlayer() {
  player_.movieName = FileNameOf(moviePath_);
  return player_.EnsureWindow();
}

// Loads as many keyframes as can be read and reports failures itself; callers ask Loaded() for the
// outcome. A movie that breaks off keeps the keyframes read so far and plays with those.
void CReelviewDlg::LoadMovie(const std::string& path) {
  if (player_.HasWindow()) {
    player_.GetWindow()->activateWindow();
  } else if (!EnsurePlayer()) {
    framework::ui::ShowMessage("Can't open player window.", framework::ui::MessageIcon::kWarning,
                               GetWindow());
    return;
  }
  // Must precede Clear: the player was handed pointers to keyframes, and these are about to be
  // dropped. Setting the direction to stopped matters because a PlayLoop may be waiting further up
  // the stack.
  player_.ShowBitmap(nullptr, false);
  model_.PlayDirection = Direction::kStopped;
  movie_.Clear();
  // Textures are found by their keyframe: the new movie's must not meet the
  // old one's.
  player_.renderer.DeleteTextures();
  // The model has no keyframes to play until the loading loop has counted them.
  model_.StartMovie(0);

  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  if (file.error) {
    player_.DestroyWindow();
    framework::ui::ShowMessage("Can't open movie file '" + path + "'.",
                               framework::ui::MessageIcon::kWarning, GetWindow());
    return;
  }
  std::string message;
  const int header = movie_.ReadHeader(&file, &message);
  if (header != ZoomMovie::kDone) {
    // A header cut off by the end of the file gets the fixed text; for other failures ReadHeader
    // has filled in the message.
    framework::ui::ShowMessage(header == ZoomMovie::kOutOfData ? kHeaderCut : message,
                               framework::ui::MessageIcon::kWarning, GetWindow());
    return;
  }
  // frameCount is what the head announces, loadedCount what has been read. A render stopped early
  // leaves fewer frames than announced, so running out of frames is an expected end.
  while (movie_.loadedCount < movie_.frameCount) {
    const int64_t start = file.Tell();
    const int result = movie_.ReadNextFrame(&file, &message);
    if (result != ZoomMovie::kDone) {
      // A file that ends early is a download or copy cut short: the user
      // should know the movie is shorter than it was made.
      const bool fileEnded = result == ZoomMovie::kOutOfData && file.error;
      // fileEnded has already taken the flag's value, so clearing it loses nothing. The file
      // position returns to the start of the frame that could not be read.
      file.error = false;
      file.Seek(start, framework::AbstractFile::kFromStart);
      // A frame that does not read ends the movie quietly; one past the
      // player's limits says why.
      if (result == ZoomMovie::kRefused) {
        framework::ui::ShowMessage(message, framework::ui::MessageIcon::kWarning, GetWindow());
      } else if (fileEnded) {
        framework::ui::ShowMessage(IncompleteMovieText(movie_.loadedCount, movie_.frameCount),
                                   framework::ui::MessageIcon::kWarning, GetWindow());
      }
      break;
    }
    const NoGdiBitmap& newest = *movie_.Keyframe(movie_.loadedCount - 1);
    // The first keyframe settles the window's size: 640x480 with a multiplier of 2 asks for
    // 1280x960.
    if (movie_.loadedCount == 1) {
      player_.PlaceWindow(settings_.sizeMultiplier * newest.width,
                          settings_.sizeMultiplier * newest.height, ScreenRect(), FrameSize());
      SetItemText(kAnimationSizeText,
                  framework::FormatString("%dx%d", newest.width, newest.height));
    }
    // Shows each keyframe as it arrives, so the user sees the loading advance. The window is
    // checked anew for every frame.
    if (player_.HasWindow()) {
      player_.ShowBitmap(const_cast<NoGdiBitmap*>(&newest), true);
    }
  }
  // Takes the loaded count, not the announced one, so that the timeline of a shortened movie ends
  // at its last real keyframe.
  model_.StartMovie(movie_.loadedCount);
  movie_.WriteBackInnerPixels();
  if (levelSlider_) levelSlider_->setFocus();
}

// With a movie, goes back to its start and draws it; without one, empties the texts and restores
// the plain title. It leaves the enabled state to EnableMovieControls.
void CReelviewDlg::ResetControls() {
  if (Loaded()) {
    model_.Position = 0;
    model_.SpinAngle = 0;
    RenderPosition(0, 0);
    const std::string name = FileNameOf(moviePath_);
    if (QDialog* window = GetWindow())
      framework::ui::SetWindowTextIfChanged(window, name + " - " + kTitle);
    player_.movieName = name;
    if (QDialog* window = player_.GetWindow()) framework::ui::SetWindowTextIfChanged(window, name);
    // Each keyframe is one zoom further in than the one before, so 31 keyframes make 30 zooms.
    SetItemText(kMaxZoomText, std::to_string(movie_.loadedCount - 1));
    if (cycleSpeed_) {
      const QSignalBlocker quiet(cycleSpeed_);
      cycleSpeed_->setValue(model_.ColorCyclingSpeed);
    }
    ShowCyclingControls();
  } else {
    for (int id : {kZoomText, kFrameRateText, kAnimationSizeText, kMaxZoomText, kWindowSizeText})
      SetItemText(id, "");
    if (levelSlider_) {
      // Unblocked, the change to 0 would run the slider's handler and alter the model's position.
      const QSignalBlocker quiet(levelSlider_);
      levelSlider_->setValue(0);
    }
    if (QDialog* window = GetWindow()) framework::ui::SetWindowTextIfChanged(window, kTitle);
  }
}

void CReelviewDlg::ShowCyclingControls() {
  SetItemChecked(kCycleCheck, model_.ColorCycling);
  SetItemChecked(kCycleBackwardsCheck, model_.ColorCyclingBackwards);
}

// Besides enabling, it fits the sliders to the model, so the model must already know the movie's
// length and the speed to show. Position 0 is passed on, which leaves the buttons that lead
// backwards disabled.
void CReelviewDlg::EnableMovieControls(bool enabled) {
  for (int id : {kStopButton, kZoomGroup, kLevelSlider, kMaxZoomLabel, kSpeedGroup, kSpeedSlider,
                 kFrameRateLabel, kAnimationSizeLabel, kWindowSizeLabel}) {
    if (QWidget* control = GetItem(id)) framework::ui::EnableControl(control, enabled);
  }
  EnableSeekControls(enabled, 0);
  if (levelSlider_) {
    // Blocked before setRange, since a smaller range can itself change the value and send the
    // signal.
    const QSignalBlocker quiet(levelSlider_);
    levelSlider_->setRange(0, model_.LevelSliderMaximum());
    levelSlider_->setValue(0);
  }
  if (speedSlider_) {
    const QSignalBlocker quiet(speedSlider_);
    speedSlider_->setRange(0, kSpeedSliderMax);
    speedSlider_->setValue(SliderFromZoomSpeed(model_.ZoomSpeed));
  }
  if (enabled) {
    ShowZoomSpeed();
  } else {
    SetItemText(kSpeedText, "");
  }
}

// With 31 keyframes, position 0 disables first, backward and explore, position 30 disables last
// and forward, and 12.5 leaves all five enabled. The comparison is exact, so 29.99 does not count
// as the end.
void CReelviewDlg::EnableSeekControls(bool enabled, double position) {
  const bool notFirst = enabled && position != 0;
  const bool notLast = enabled && position != movie_.loadedCount - 1;
  for (const auto& [id, on] : {std::pair{kFirstFrameButton, notFirst},
                               {kPlayBackwardButton, notFirst},
                               {kExploreButton, notFirst},
                               {kLastFrameButton, notLast},
                               {kPlayForwardButton, notLast}}) {
    if (QWidget* control = GetItem(id)) framework::ui::EnableControl(control, on);
  }
}

void CReelviewDlg::ApplySizeMultiplier() {
  // EnsurePlayer is asked first, so choosing a size also brings back a display window that was
  // closed.
  if (!EnsurePlayer() || !Loaded()) return;
  const NoGdiBitmap& first = *movie_.Keyframe(0);
  player_.PlaceWindow(settings_.sizeMultiplier * first.width,
                      settings_.sizeMultiplier * first.height, ScreenRect(), FrameSize());
  RenderPosition(0, 0);
}

// ---------------------------------------------------------------------------
// Playback

bool CReelviewDlg::RenderPosition(int width, int height) {
  // Draws the model's current position and then refreshes the zoom text, the slider and the seek
  // buttons, so callers just change the model and call this. It opens the display window if there
  // is none; callers that do not want that test HasWindow first. The calls in this class pass 0
  // and 0 as the fixed render size.
  if (!Loaded() || !EnsurePlayer()) return false;
  const double zoom = model_.Zoom();
  std::vector<double>& markers = player_.renderer.markers;
  markers.clear();
  // An in or out point still at its end of the movie gets no marker: with 31 keyframes, in 0 and
  // out 20 give a single marker at 20.
  if (model_.InPoint != 0) markers.push_back(model_.InPoint);
  if (model_.OutPoint != movie_.loadedCount - 1) markers.push_back(model_.OutPoint);
  player_.fixedRenderWidth = width;
  player_.fixedRenderHeight = height;
  const bool drawn =
      player_.RenderFrame({movie_.Keyframes(), movie_.Anchors(), zoom, movie_.loadedCount,
                           int(model_.CycleOffset), model_.SpinAngle});
  SetItemText(kZoomText, framework::FormatFixed(zoom, 2, 4));
  if (levelSlider_) {
    // Without the blocker the slider would call this method again, after replacing the exact
    // position with its own coarser one.
    const QSignalBlocker quiet(levelSlider_);
    levelSlider_->setValue(model_.LevelSliderPosition());
  }
  EnableSeekControls(true, model_.Position);
  return drawn;
}

// Returns true while playing may go on. Handlers run inside the pump and may close windows, so
// callers must check these again. The dialog object itself has to outlive the pump, because its
// members are read afterwards.
bool CReelviewDlg::PumpPlayerMessages() {
  const bool closing = appClosing_;
  if (framework::ui::PumpMessages()) return false;
  return !closing && !appClosing_;
}

// Shows the play direction on the three middle buttons; the outer two just jump and have no state
// to hold. The null tests matter after OnDestroy.
void CReelviewDlg::InvalidateTransportButtons() {
  const Direction direction = model_.PlayDirection;
  if (transport_[1]) transport_[1]->SetHeldDown(direction == Direction::kBackward);
  if (transport_[2]) transport_[2]->SetHeldDown(direction == Direction::kStopped);
  if (transport_[3]) transport_[3]->SetHeldDown(direction == Direction::kForward);
}

// Runs until nothing moves, a window closes or the program ends, and does not return before that.
// Spin and colour cycling enter here as well, with no play direction set. A handler that starts
// playing from inside the loop finds inPlayLoop_ set and returns at once; the running loop then
// picks up what it changed in model_.
void CReelviewDlg::PlayLoop() {
  if (inPlayLoop_) return;
  inPlayLoop_ = true;
  if (player_.HasWindow()) {
    player_.GetWindow()->raise();
  } else {
    EnsurePlayer();
  }
  if (Loaded()) {
    double t0 = clock();
    InvalidateTransportButtons();
    // One pump before the first pass lets the pressed button appear and a waiting close request
    // take effect.
    if (PumpPlayerMessages()) {
      // Both windows are tested on every pass, as the messages handled in the last one may have
      // destroyed either.
      while (player_.HasWindow() && GetWindow() && model_.Moving()) {
        // Waits before the clock is read, so that the measured time runs from one blank to the
        // next.
        if (settings_.vSync) framework::WaitForVerticalBlank();
        const double t = clock();
        // Movement follows the time that passed, not the number of frames: a pass of 16 ms
        // advances the model by 0.016 s, and a slower machine draws fewer frames at the same
        // speed.
        const double dt = t - t0;
        if (frameRate_.Add(dt)) ShowFrameRate();
        // True tells that the buttons need a refresh, for example once the movie has come to its
        // end.
        if (model_.Step(dt)) InvalidateTransportButtons();
        if (framework::EtwIsEnabled(framework::EtwMainProvider, framework::kEtwNormalFrequency)) {
          // In milliseconds, so 0.016 s is traced as 16; a long pause is cut to kLongestPass.
          framework::EtwWriteZoomLevel(float(model_.Zoom()),
                                       float(std::min(dt, kLongestPass) * 1000));
        }
        RenderPosition(0, 0);
        if (!PumpPlayerMessages()) break;
        // Takes the time read before drawing, so that the drawing and the pumping count towards
        // the next pass.
        t0 = t;
      }
    }
  }
  // The loop can also end through a closed window while the direction is still set, so it is put
  // back here for every way out.
  model_.PlayDirection = Direction::kStopped;
  InvalidateTransportButtons();
  inPlayLoop_ = false;
}

void CReelviewDlg::ShowFrameRate() {
  SetItemText(kFrameRateText, framework::FormatFixed(frameRate_.Mean(), 1, 4));
}

void CReelviewDlg::ShowZoomSpeed() {
  SetItemText(kSpeedText, framework::FormatFixed(model_.ZoomSpeed, 3, 6));
}

void CReelviewDlg::SetZoomSpeedFromSlider(int position) {
  model_.ZoomSpeed = ZoomSpeedFromSlider(position);
  ShowZoomSpeed();
}

// The direction is set before PlayLoop. If the loop already runs, that call returns immediately
// and the running loop goes on in the new direction.
void CReelviewDlg::Play(Direction direction) {
  if (!Loaded()) return;
  model_.PlayDirection = direction;
  InvalidateTransportButtons();
  PlayLoop();
}

// With only spin or cycling active the direction is kStopped, so the command starts playing. When
// it stops the movie it also turns both off, which the stop button does not do, and the direction
// is remembered before it is overwritten so that the next press resumes the same way.
void CReelviewDlg::StopStartPlaying() {
  if (model_.PlayDirection == Direction::kStopped) {
    if (!Loaded()) return;
    Play(resumeBackward_ ? Direction::kBackward : Direction::kForward);
    return;
  }
  model_.ColorCycling = false;
  model_.SpinOn = false;
  SetItemChecked(kCycleCheck, false);
  resumeBackward_ = model_.PlayDirection == Direction::kBackward;
  model_.PlayDirection = Direction::kStopped;
  InvalidateTransportButtons();
}

// ---------------------------------------------------------------------------
// Commands

void CReelviewDlg::AddCommands() {
  // In what follows, On gives a command its action and Rule its enabled and checked state. The
  // lambdas keep this and run later, so they must not outlive the dialog.
  const auto loaded = [this](CommandState& state) { state.Enable(Loaded()); };
  const auto openGL = [this] { return player_.renderer.settings.useOpenGL; };
  const auto openGLAndLoaded = [this, openGL](CommandState& state) {
    state.Enable(openGL() && Loaded());
  };
  const auto render = [this] {
    // RenderPosition alone would open a display window the user has closed.
    if (player_.HasWindow()) RenderPosition(0, 0);
  };

  On(kOpen, [this] { OpenDialog(); });
  // Saving frames needs a callback from outside this class; the command stays disabled until one
  // is set.
  Rule(kSaveAs, [this](CommandState& state) { state.Enable(Loaded() && exportFrames); });
  On(kSaveAs, [this] {
    if (exportFrames) exportFrames();
  });
  Rule(kInfo, loaded);
  On(kInfo, [this] { ShowInfo(); });
  On(kGetMovies, [this] {
    const std::string page = std::string(kMakerWebAddress) + "/zoommovies/";
    framework::ui::OpenWithShell(GetWindow(), page.c_str());
  });
  On(kExit, [this] { OnOK(); });

  Rule(kIncreaseZoomLevel, [this](CommandState& state) {
    state.Enable(Loaded() && model_.Position < model_.TimelineLength());
  });
  Rule(kDecreaseZoomLevel,
       [this](CommandState& state) { state.Enable(Loaded() && model_.Position > 0); });
  for (const auto& [id, delta] : {std::pair{kIncreaseZoomLevel, 0.1},
                                  {kDecreaseZoomLevel, -0.1},
                                  {kZoomInOne, 1.0},
                                  {kZoomOutOne, -1.0}}) {
    // The init capture copies delta into a variable of its own, because before C++20 a lambda
    // cannot capture a structured binding by name.
    On(id, [this, delta = delta] {
      // The one-zoom commands have no rule that disables them, so the check for a movie is made
      // here.
      if (!Loaded()) return;
      model_.StepZoom(delta);
      RenderPosition(0, 0);
    });
  }
  Rule(kIncreaseZoomSpeed,
       [this](CommandState& state) { state.Enable(Loaded() && model_.ZoomSpeed < kMaxZoomSpeed); });
  Rule(kDecreaseZoomSpeed,
       [this](CommandState& state) { state.Enable(Loaded() && model_.ZoomSpeed > kMinZoomSpeed); });
  for (const auto& [id, step] : {std::pair{kIncreaseZoomSpeed, 1}, {kDecreaseZoomSpeed, -1}}) {
    On(id, [this, step = step] {
      if (!speedSlider_) return;
      // Speed is stepped by one slider notch, which follows the slider's scale, and the clamp
      // makes a step beyond either end do nothing.
      const int position = std::clamp(speedSlider_->value() + step, 0, kSpeedSliderMax);
      {
        // The speed is set explicitly below; with signals on, the slider's handler would do the
        // same work a second time.
        const QSignalBlocker quiet(speedSlider_);
        speedSlider_->setValue(position);
      }
      SetZoomSpeedFromSlider(position);
    });
  }
  Rule(kStopStartPlaying, loaded);
  On(kStopStartPlaying, [this] { StopStartPlaying(); });
  Rule(kReverse, loaded);
  On(kReverse, [this] {
    model_.Reverse();
    InvalidateTransportButtons();
  });
  Rule(kMarkInPoint, loaded);
  On(kMarkInPoint, [this] {
    model_.MarkInPoint();
    RenderPosition(0, 0);
  });
  Rule(kMarkOutPoint, loaded);
  On(kMarkOutPoint, [this] {
    model_.MarkOutPoint();
    RenderPosition(0, 0);
  });

  for (int id : {kSpin, kReverseSpin, kZeroSpin, kIncreaseSpinSpeed, kDecreaseSpinSpeed})
    Rule(id, openGLAndLoaded);
  // The loop above covers kSpin too; this rule repeats its condition and adds the check mark.
  Rule(kSpin, [this, openGL](CommandState& state) {
    state.Enable(openGL() && Loaded());
    state.SetCheck(model_.SpinOn ? 1 : 0);
  });
  On(kSpin, [this] {
    model_.SpinOn = !model_.SpinOn;
    // Turning the spin on has to start the loop, as the movie may be standing still. Turning it
    // off needs no call: a running loop sees the change on its next pass.
    if (model_.SpinOn) PlayLoop();
  });
  On(kReverseSpin, [this] { model_.RotateSpeed = -model_.RotateSpeed; });
  On(kZeroSpin, [this, render] {
    model_.SpinAngle = 0;
    render();
  });
  On(kIncreaseSpinSpeed, [this] { model_.StepSpinSpeed(20); });
  On(kDecreaseSpinSpeed, [this] { model_.StepSpinSpeed(-20); });

  for (const auto& [id, multiplier] :
       {std::pair{kNormalSize, 1}, {kDoubleSize, 2}, {kTripleSize, 3}, {kQuadrupleSize, 4}}) {
    Rule(id, [this, multiplier = multiplier](CommandState& state) {
      state.Enable(Loaded());
      state.SetCheck(settings_.sizeMultiplier == multiplier ? 1 : 0);
    });
    On(id, [this, multiplier = multiplier] { SetSizeMultiplier(multiplier); });
  }
  Rule(kFullScreen, [this](CommandState& state) {
    state.Enable(Loaded());
    state.SetCheck(player_.FullScreen() ? 1 : 0);
  });
  On(kFullScreen, [this] {
    // Full screen needs a display window, and setting the size is what creates one. This also
    // changes the size setting to 1.
    if (!player_.HasWindow()) SetSizeMultiplier(1);
    player_.SetFullScreen(!player_.FullScreen());
  });

  // Cycling works on colour-table indices, so it is limited to 8-bit movies drawn in software. The
  // count comes first, because Keyframe(0) must not be asked for when nothing is loaded.
  const auto cyclingAllowed = [this, openGL] {
    return movie_.loadedCount >= 2 && movie_.Keyframe(0)->bytesPerPixel == 1 && !openGL();
  };
  Rule(kColourCycling, [this, cyclingAllowed](CommandState& state) {
    state.Enable(cyclingAllowed());
    // A settings file can turn cycling on for a movie that cannot cycle, so the mark also needs
    // the command to be enabled.
    state.SetCheck(state.enabled && model_.ColorCycling ? 1 : 0);
  });
  On(kColourCycling, [this] {
    model_.ColorCycling = !model_.ColorCycling;
    // The menu command has to move the check box along. The box's own command further down changes
    // just the model, since the click has already changed the box.
    SetItemChecked(kCycleCheck, model_.ColorCycling);
    if (model_.ColorCycling) PlayLoop();
  });
  Rule(kCycleBackwards, [this, cyclingAllowed](CommandState& state) {
    state.Enable(cyclingAllowed());
    state.SetCheck(state.enabled && model_.ColorCyclingBackwards ? 1 : 0);
  });
  On(kCycleBackwards, [this] {
    model_.ColorCyclingBackwards = !model_.ColorCyclingBackwards;
    SetItemChecked(kCycleBackwardsCheck, model_.ColorCyclingBackwards);
  });
  On(kCycleCheck, [this] {
    model_.ColorCycling = !model_.ColorCycling;
    if (model_.ColorCycling) PlayLoop();
  });
  On(kCycleBackwardsCheck,
     [this] { model_.ColorCyclingBackwards = IsItemChecked(kCycleBackwardsCheck); });

  // The rules below hold a reference to the renderer's settings object itself, so they see each
  // change, and that object has to stay where it is.
  RenderSettings& flags = player_.renderer.settings;
  Rule(kZoomLevelOverlay, [&flags](CommandState& state) {
    state.Enable(!flags.useOpenGL);
    state.SetCheck(!flags.useOpenGL && flags.zoomLevelOverlay ? 1 : 0);
  });
  // No redraw is asked for, so the overlay appears or goes with the next frame drawn.
  On(kZoomLevelOverlay, [this] { ToggleRender(&RenderSettings::zoomLevelOverlay, false); });
  // One menu item serves two flags; which one it shows and switches depends on the drawing path at
  // that moment.
  Rule(kBilinearFiltering, [&flags](CommandState& state) {
    state.SetCheck((flags.useOpenGL ? flags.openGLBilinear : flags.softwareBilinear2) ? 1 : 0);
  });
  On(kBilinearFiltering, [this, &flags] {
    ToggleRender(
        flags.useOpenGL ? &RenderSettings::openGLBilinear : &RenderSettings::softwareBilinear2,
        true);
  });
  On(kVerticalSync, [this] {
    settings_.vSync = !settings_.vSync;
    SetItemChecked(kVSyncCheck, settings_.vSync);
  });
  On(kVSyncCheck, [this] { settings_.vSync = IsItemChecked(kVSyncCheck); });
  Rule(kUseOpenGL, [this, &flags](CommandState& state) {
    state.Enable(openGLAvailable);
    state.SetCheck(flags.useOpenGL ? 1 : 0);
  });
  On(kUseOpenGL, [this, &flags] {
    if (!openGLAvailable) return;
    flags.useOpenGL = !flags.useOpenGL;
    // The keyframes' colour order has to follow the new path before the redraw, or red and blue
    // would be swapped.
    FollowDrawingPath();
    if (player_.HasWindow()) RenderPosition(0, 0);
  });
  const struct {
    int id;
    bool RenderSettings::*flag;
    bool redraw;
  } openGLFlags[] = {
      {kSubtextureUploading, &RenderSettings::glSubtextures, false},
      {kSmoothTextureTransitions, &RenderSettings::glSmoothPolys, true},
      {kUse16BitTextures, &RenderSettings::gl16BitTextures, true},
      {kDither16BitTextures, &RenderSettings::glTextureDithering, true},
      {kOverlayMeter, &RenderSettings::glOverlayMeter, true},
      {kShowFrameRate, &RenderSettings::glDisplayFrameRate, true},
      {kClearToPink, &RenderSettings::glClearToPink, true},
  };
  for (const auto& entry : openGLFlags) {
    // The entry is copied into the lambda, because the table is a local that is gone when the rule
    // runs.
    Rule(entry.id, [&flags, entry](CommandState& state) {
      // Dithering means something only with 16-bit textures. With those off, its item is greyed
      // and unchecked, but the flag keeps its value for when they return.
      state.Enable(flags.useOpenGL && (entry.id != kDither16BitTextures || flags.gl16BitTextures));
      state.SetCheck(
          flags.*entry.flag && (entry.id != kDither16BitTextures || flags.gl16BitTextures) ? 1 : 0);
    });
    On(entry.id, [this, entry] {
      // A dither is applied when a texture is made: all of them again.
      if (entry.id == kDither16BitTextures) player_.renderer.DeleteTextures();
      // Comes after the textures are deleted, since the redraw in here makes them again with the
      // new flag.
      ToggleRender(entry.flag, entry.redraw);
    });
  }
  Rule(kShowPolys, [&flags](CommandState& state) {
    state.Enable(flags.useOpenGL || flags.softwareBilinear2);
    state.SetCheck(flags.glShowPolys ? 1 : 0);
  });
  On(kShowPolys, [this] { ToggleRender(&RenderSettings::glShowPolys, true); });
  Rule(kClampFrameRate,
       [this](CommandState& state) { state.SetCheck(settings_.clampFrameRate ? 1 : 0); });
  On(kClampFrameRate, [this] { settings_.clampFrameRate = !settings_.clampFrameRate; });
  On(kSaveSettings, [this] { SaveSettings(); });
  Rule(kSavePerFileSettings, loaded);
  On(kSavePerFileSettings, [this] { SavePerFileSettings(); });
  On(kHelpTopics, [this] { ShowHelp(); });
  On(kAbout, [this] { ShowAbout(); });

  // Keys and buttons.
  On(kFirstFrameButton, [this] {
    model_.Position = 0;
    RenderPosition(0, 0);
  });
  On(kLastFrameButton, [this] {
    model_.Position = model_.TimelineLength();
    RenderPosition(0, 0);
  });
  On(kPlayBackwardButton, [this] { Play(Direction::kBackward); });
  On(kPlayForwardButton, [this] { Play(Direction::kForward); });
  On(kStopButton, [this] {
    // Stops the movement through the zooms alone; spin and colour cycling keep the loop running.
    model_.PlayDirection = Direction::kStopped;
    InvalidateTransportButtons();
  });
  On(kExploreButton, [this] { ExploreFromHere(); });
  On(kEscape, [this] { OnCancel(); });
  On(kOtherWindow, [this] {
    if (QDialog* window = player_.GetWindow()) window->activateWindow();
  });
}

// Takes a pointer to the member, so that one function serves all the on/off flags. Pass redraw as
// false where the change may wait for the next frame.
void CReelviewDlg::ToggleRender(bool RenderSettings::*flag, bool redraw) {
  RenderSettings& settings = player_.renderer.settings;
  settings.*flag = !(settings.*flag);
  if (redraw && player_.HasWindow()) RenderPosition(0, 0);
}

void CReelviewDlg::SetSizeMultiplier(int multiplier) {
  settings_.sizeMultiplier = multiplier;
  ApplySizeMultiplier();
}

void CReelviewDlg::OpenDialog() {
  // Shortcut keys still arrive in full screen, so this and the other commands that open a window
  // test for it themselves.
  if (player_.FullScreen()) return;
  framework::ui::FileDialogRequest request;
  request.open = true;
  request.owner = GetWindow();
  request.defaultExtension = "kvz";
  request.fileName = moviePath_;
  request.filter = "KV Zoom Movies (*.kvz)|*.kvz|All Files (*.*)|*.*||";
  request.flags = framework::ui::kFileMustExist;
  const std::optional<std::string> path =
      framework::ui::RunFileDialog(framework::ui::DefaultFileDialogs(), request);
  // A cancelled dialog gives no path and leaves the current movie as it is.
  if (path) OpenMovie(*path);
}

// These three values live elsewhere while the program runs and are gathered first. The other main
// settings are changed in settings_ directly, and the renderer saves its own flags.
void CReelviewDlg::SaveSettings() {
  settings_.zoomSpeed = model_.ZoomSpeed;
  settings_.rotateSpeed = model_.RotateSpeed;
  settings_.fullScreenHack = player_.fullScreenHack;
  settings_.Save();
  player_.renderer.SaveRenderSettings();
}

// Lines are optional, and a missing one leaves the current value alone, so a movie without a
// settings file keeps the speed and cycling last in use. The controls are not touched here;
// OpenMovie refreshes them afterwards.
void CReelviewDlg::LoadPerFileSettings() {
  const std::optional<std::string> text =
      ReadSmallTextFile(PerMovieSettingsPath(moviePath_), kMaxSettingsFileBytes);
  if (!text) return;
  const PerMovieLines lines = ParsePerMovieSettings(*text);
  // Switched only on a real difference, to spare the display a needless change of mode.
  if (lines.fullScreen && *lines.fullScreen != player_.FullScreen())
    player_.SetFullScreen(*lines.fullScreen);
  if (lines.zoomSpeed) model_.ZoomSpeed = *lines.zoomSpeed;
  if (lines.colorCycling) model_.ColorCycling = *lines.colorCycling;
  if (lines.colorCyclingBackwards) model_.ColorCyclingBackwards = *lines.colorCyclingBackwards;
  if (lines.colorCyclingSpeed) model_.ColorCyclingSpeed = *lines.colorCyclingSpeed;
}

void CReelviewDlg::SavePerFileSettings() {
  const std::string path = PerMovieSettingsPath(moviePath_);
  const auto failed = [&](const std::string& why) {
    framework::ui::ShowMessage(
        "Couldn't save the settings file '" + path + "'." + (why.empty() ? "" : "\n" + why),
        framework::ui::MessageIcon::kWarning, GetWindow());
  };
  const platform::EntryKind entry = platform::EntryAt(path);
  // A link beside a movie may lead to any file of the user's, and the
  // settings go only into a file of their own.
  if (entry == platform::EntryKind::kLink) {
    failed("It is a link to another file, which is not replaced.");
    return;
  }
  if (entry == platform::EntryKind::kRegularFile) {
    // A file of that name that is no settings file is the user's: it goes
    // only when the user says so.
    const std::optional<std::string> text = ReadSmallTextFile(path, kMaxSettingsFileBytes);
    // No text means that the file could not be read or is over the size limit; it is then treated
    // as foreign. Anything but a clear yes keeps it.
    if ((!text || !IsPerMovieSettingsText(*text)) &&
        framework::ui::AskYesNo("'" + path + "' is not a movie settings file. Replace it?",
                                GetWindow(), framework::ui::MessageAnswer::kNo) !=
            framework::ui::MessageAnswer::kYes) {
      return;
    }
  }
  const std::string text =
      FormatPerMovieSettings({player_.FullScreen(), model_.ZoomSpeed, model_.ColorCycling,
                              model_.ColorCyclingBackwards, model_.ColorCyclingSpeed});
  framework::ReplacingFile file(path.c_str(), false);
  file.Write(text.data(), text.size());
  // The save counts as done only when Close succeeds, so the outcome is read here and not after
  // Write.
  if (!file.Close()) failed(framework::DescribeSaveError(file.systemError, path));
}

// Hands the explorer a copy of the movie and the place to go on from. The zoom change is worked
// out from frameCount, the announced count, which in a shortened movie is larger than the
// loadedCount used for playing.
void CReelviewDlg::ExploreFromHere() {
  const std::string copy = HandOverCopyPath();
  // The values go in even when the copy fails; the explorer clears them
  // whenever it opens a file.
  WriteHandOverValues(HandOverZoomChange(model_.Zoom(), movie_.frameCount), moviePath_, copy);
  // An empty path means there is no private folder for the copy, and copying is then not tried.
  // The copy function returns 0 for success.
  bool started = !copy.empty() && CopyMovieForHandOver(moviePath_) == 0;
  if (started) {
    const QFileInfo explorer(QString::fromStdString(explorerPath));
    // The explorer is started detached, so it lives on when the player closes. The path is passed
    // as an argument of its own and needs no quoting for spaces.
    started = explorer.isFile() && explorer.isExecutable() &&
              QProcess::startDetached(explorer.absoluteFilePath(), {QString::fromStdString(copy)});
  }
  if (started) return;
  // Without a private folder the install is not at fault: the user is told
  // what is.
  if (const std::string problem = copy.empty() ? HandOverFolderProblem() : std::string();
      !problem.empty()) {
    framework::ui::ShowMessage(problem, framework::ui::MessageIcon::kWarning, GetWindow());
    return;
  }
  framework::ui::ShowMessage(std::string("Warning: Unable to load the current location into Kel\n"
                                         "Vane for further exploration.  Either check\n"
                                         "your install or contact Varlow Software at\n") +
                                 kMakerWebAddress + " to obtain a demo\ncopy of Kel Vane.",
                             framework::ui::MessageIcon::kWarning, GetWindow());
}

void CReelviewDlg::ShowInfo() {
  if (player_.FullScreen() || !Loaded()) return;
  // The modal box runs its own event loop, in which widgets may be deleted; a QPointer then turns
  // null instead of dangling.
  QPointer<QWidget> focus = QApplication::focusWidget();
  ZoomInfo info(GetWindow());
  // Holds zooms rather than keyframes: 31 loaded keyframes are shown as 30.
  info.frameCount = movie_.loadedCount - 1;
  info.bytesPerPixel = movie_.Keyframe(0)->bytesPerPixel;
  info.calculationSeconds = movie_.calculationSeconds;
  info.movieName = moviePath_;
  QPointer<QDialog> player = player_.GetWindow();
  // The display window is separate from the box's owner, so it is disabled by hand to keep input
  // away while the box is open.
  if (player) player->setEnabled(false);
  info.DoModal();
  if (focus) focus->setFocus();
  if (player) player->setEnabled(true);
}

void CReelviewDlg::ShowAbout() {
  if (player_.FullScreen()) return;
  // The box is made at the first request and kept; later requests use the same object.
  if (!about_) about_ = std::make_unique<CAboutDlg>();
  about_->Create();
}

void CReelviewDlg::ShowHelp() {
  if (player_.FullScreen()) return;
  const std::string folder = framework::GetProgramFolder();
  // The folder name must end with its separator, as the help folder is appended directly. If it is
  // unknown, an empty path is passed on rather than one relative to the current directory.
  framework::ui::ShowHelpPage(folder.empty() ? std::string() : folder + "reelplay-help", "",
                              GetWindow());
}

}  // namespace player::ui

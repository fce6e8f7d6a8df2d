/*
 * Plays a finished picture at a changing iteration limit and writes the same run of frames to an
 * AVI file. A window timer calls Tick, which advances current_; ShowFrame turns that position into
 * a limit, recolours the view and, during a render, hands the view's bitmap to the writer. Preview
 * and render share current_ and frames_, so Render pauses the preview, goes back to position 0 and
 * lets the same timer feed the frames while its meter runs modally. Slider moves go through
 * ChangeMapping, which rebuilds frames_ and looks up the limit shown before. Bind has to come
 * before the dialog opens, because OnInitDialog reads the bound grid.
 */
#include "app/tools/IterMovie.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdio>

#include "app/ExploredView.h"
#include "app/MandBitmap.h"
#include "app/tools/ZoomDialog.h"
#include "engine/IterDataBase.h"
#include "engine/IterDataHolder.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/SingleMeter.h"
#include "framework/ui/UserMessages.h"

namespace app::tools {

namespace {

constexpr const char* kWriteError = "Error writing iteration animation";
constexpr double kDefaultSpeed = 1.0;
constexpr double kDefaultAcceleration = 5.5;

// User-interface thread only.
std::string lastMoviePath;

// The render's progress: "Frame n of m" over the movie window.
class IterAnimMeter : public framework::ui::SaveFramesMeter {
 public:
  using SaveFramesMeter::SaveFramesMeter;
  const char* GetPositionName() const override { return "IterationMovieMeter"; }
};

// The first i below n - 1 whose two frames hold the limit between them.
int FrameHolding(const std::vector<int>& list, int limit) {
  // A limit equal to an inner entry belongs to the earlier pair: with {10, 20, 30}, 20 gives 0 and
  // 25 gives 1. Writing i + 1 < size() keeps an empty list from wrapping around, as size() - 1
  // would.
  for (size_t i = 0; i + 1 < list.size(); ++i)
    if (list[i] <= limit && limit <= list[i + 1]) return int(i);
  // The limit lies outside the list, so the caller must test for this before using the result as
  // an index.
  return -1;
}

}  // namespace

IterMovie::IterMovie() : VarlowDialog(kTemplateId, nullptr) {
  record_.speed = kDefaultSpeed;
  record_.acceleration = kDefaultAcceleration;
  // Prepare follows each change to the record's fields in this class, before the frame list is
  // built from its Scale.
  record_.Prepare();
  playMovie = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
}

IterMovie::~IterMovie() {
  // Done here because a virtual call made from the base class's destructor would no longer reach
  // this class's OnDestroy.
  if (GetWindow()) DestroyWindow();
}

const std::string& IterMovie::LastMoviePath() {
  return lastMoviePath;
}

// Keeps plain pointers and owns neither object, so both must outlive the dialog's run. A null view
// is allowed: the preview then only updates its texts, and Render reports that it could not start.
void IterMovie::Bind(ExploredView* view, engine::IterDataHolder* grids,
                     const std::string& documentPath) {
  view_ = view;
  grids_ = grids;
  documentPath_ = documentPath;
  SetParentWindow(view ? &view->Widget() : nullptr);
  attachedView = view ? &view->Widget() : nullptr;
}

void IterMovie::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Iteration Movie Creator"));
  const auto label = [&](const char* text, int x, int y, int width) {
    auto* shown = new QLabel(QString::fromUtf8(text), window);
    Place(shown, 0, {x, y, width, 9});
    return shown;
  };
  const auto slider = [&](QLabel* name, int id, int y) {
    auto* bar = new QSlider(Qt::Horizontal, window);
    bar->setTickPosition(QSlider::TicksBelow);
    Place(bar, 0, {70, y, 140, 14});
    // The sliders are placed with id 0 and carry their number only as object name; the code
    // reaches them through the member pointers.
    bar->setObjectName(QString::number(id));
    // The buddy is what lets the label's & shortcut move the focus to the slider.
    name->setBuddy(bar);
    return bar;
  };
  frameSlider_ = slider(label("Frame:", 7, 9, 60), kFrameSlider, 7);
  speedSlider_ = slider(label("&Speed:", 7, 29, 60), kSpeedSlider, 27);
  Place(new QLabel(window), kSpeedText, {214, 29, 40, 9});
  accelerationSlider_ = slider(label("&Acceleration:", 7, 49, 60), kAccelerationSlider, 47);
  Place(new QLabel(window), kAccelerationText, {214, 49, 40, 9});
  label("Frame number:", 7, 70, 70);
  Place(new QLabel(window), kFrameNumber, {80, 70, 60, 9});
  label("# of frames:", 7, 82, 70);
  Place(new QLabel(window), kFrameCount, {80, 82, 60, 9});
  label("Iteration count:", 7, 94, 70);
  Place(new QLabel(window), kIterationCount, {80, 94, 80, 9});
  Place(new QCheckBox(QStringLiteral("&Ping pong"), window), kPingPong, {150, 70, 60, 12});
  const auto button = [&](const char* text, int id, int x, int y) {
    Place(new QPushButton(QString::fromUtf8(text), window), id, {x, y, 50, 14});
  };
  button("&Reset", kReset, 7, 110);
  button("Paus&e", kPause, 61, 110);
  button("&Setup", kSetup, 115, 110);
  button("Re&nder", kRender, 169, 110);
  button("Close", framework::ui::IDOK, 115, 130);
  button("&Help", framework::ui::kHelpCommand, 169, 130);

  QObject::connect(frameSlider_, &QSlider::valueChanged, window, [this](int position) {
    // Moving the slider only changes the position; a running preview carries on from there at the
    // next tick.
    if (position == current_) return;
    current_ = position;
    RefreshTexts();
    ShowFrame();
  });
  QObject::connect(speedSlider_, &QSlider::valueChanged, window, [this](int position) {
    // The other value comes from the record, not from its slider, so moving one slider does not
    // round the other setting to a whole slider step.
    ChangeMapping(SliderToSpeed(position), record_.acceleration, false);
  });
  QObject::connect(accelerationSlider_, &QSlider::valueChanged, window, [this](int position) {
    ChangeMapping(record_.speed, SliderToAcceleration(position), false);
  });
}

bool IterMovie::OnInitDialog() {
  if (!VarlowDialog::OnInitDialog()) return false;
  engine::IterDataBase* grid = grids_ ? grids_->Current() : nullptr;
  const int limit = grid ? grid->EffectiveLimit() : 0;
  if (grid) {
    grid->Histogram(&histogram_.smallest, &histogram_.bucketWidth, histogram_.buckets.data(),
                    kIterMovieBuckets);
  }
  record_.maximumIterations = limit;
  record_.limit = limit;
  record_.Prepare();
  // The top frame stays one below the picture's own limit; OnDestroy adds the one back to restore
  // the view.
  highestLimit_ = limit - 1;
  paused_ = false;
  rendering_ = false;
  // No frame has been shown yet, so ChangeMapping must work out the limit from the position
  // instead.
  shownLimit_ = -1;
  SetItemChecked(kPingPong, pingPong_);
  speedSlider_->setRange(0, 1000);
  // Both setting the value and raising the minimum to 100 can emit valueChanged, which would run
  // ChangeMapping and overwrite the record with rounded slider values. Speed 1.0, for example,
  // sits at position 311, which reads back as about 0.9994.
  for (QSlider* bar : {speedSlider_, accelerationSlider_}) bar->blockSignals(true);
  speedSlider_->setValue(SpeedToSlider(record_.speed));
  accelerationSlider_->setRange(100, 1000);
  accelerationSlider_->setValue(AccelerationToSlider(record_.acceleration));
  for (QSlider* bar : {speedSlider_, accelerationSlider_}) bar->blockSignals(false);
  // One tick is the distance between speeds 1 and 2, that is 399 - 311 = 88 positions. The speed
  // map is cubic, so other ticks span different speed differences.
  speedSlider_->setTickInterval(SpeedToSlider(2.0) - SpeedToSlider(1.0));
  BuildFrameList();
  RefreshTexts();
  // The window is the timer's parent, so the ticks end when the window is deleted.
  auto* timer = new QTimer(GetWindow());
  QObject::connect(timer, &QTimer::timeout, [this] { Tick(); });
  timer->start(kTimerMs);
  return true;
}

void IterMovie::OnDestroy() {
  VarlowDialog::OnDestroy();
  // The view's own colouring again.
  if (view_) view_->ShowIterationLimit(highestLimit_ + 1, 0);
}

// Starts the run over in the falling direction, so position 0 shows the highest limit. A caller
// that wants to keep its place has to note the shown limit first and set current_ afterwards.
void IterMovie::BuildFrameList() {
  frames_ = tools::BuildFrameList(record_, histogram_, highestLimit_);
  ascending_ = false;
  current_ = 0;
}

int IterMovie::ShownLimit() const {
  return FrameLimitAt(frames_, current_, pingPong_, ascending_);
}

void IterMovie::RefreshTexts() {
  const int positions = PlayPositions(int(frames_.size()), pingPong_);
  SetItemInt(kFrameNumber, current_ + 1);
  SetItemInt(kFrameCount, positions);
  SetItemTextF(kSpeedText, "%1.3f", record_.speed);
  SetItemTextF(kAccelerationText, "%1.3f", record_.acceleration);
  if (frameSlider_) {
    // A shorter range can clamp the slider and emit valueChanged, and the frame handler would then
    // overwrite current_ with the clamped position.
    const QSignalBlocker quiet(frameSlider_);
    frameSlider_->setRange(0, positions - 1);
    frameSlider_->setValue(current_);
  }
}

// The view is recoloured before its bitmap is written, since the writer takes whatever the view
// holds at that moment. A failed write stops the render and ends the meter, which lets Render go
// on to close the file.
void IterMovie::ShowFrame() {
  const int limit = ShownLimit();
  shownLimit_ = limit;
  if (view_) view_->ShowIterationLimit(limit, 0);
  if (rendering_ && view_) {
    writingFrame_ = true;
    const bool written = writer.WriteFrame(view_->DisplayBitmap());
    writingFrame_ = false;
    if (!written) {
      rendering_ = false;
      if (meter_) meter_->EndDialog(framework::ui::IDOK);
      // A part the user would not have replaced ends the movie where it
      // stands, complete.
      if (!writer.PartRefused()) {
        renderFailed_ = true;
        framework::ui::ShowMessage(kWriteError);
      }
    }
  }
  SetItemInt(kIterationCount, limit);
}

// Drives both modes. A tick that arrives while a frame is being written is dropped, otherwise
// current_ would move on and a second write would start inside the first. The paused state is
// looked at only outside a render, because Render itself leaves the preview paused.
void IterMovie::Tick() {
  if (!GetWindow() || writingFrame_) return;
  if (rendering_) {
    // Frame 0 goes out first.
    if (current_ == 0) ShowFrame();
  } else if (paused_) {
    return;
  }
  ++current_;
  const int positions = PlayPositions(int(frames_.size()), pingPong_);
  if (current_ >= positions) {
    // A render makes one pass and stops here, while the preview wraps around to position 0.
    if (rendering_) {
      rendering_ = false;
      if (meter_) meter_->EndDialog(framework::ui::IDOK);
      return;
    }
    current_ = 0;
  }
  if (rendering_ && meter_) static_cast<framework::ui::SingleMeter*>(meter_)->UpdateProgress();
  RefreshTexts();
  ShowFrame();
}

void IterMovie::SetPaused(bool paused) {
  paused_ = paused;
  SetItemTextIfChanged(kPause, paused_ ? "R&esume" : "Paus&e");
}

void IterMovie::ChangeMapping(double speed, double acceleration, bool reset) {
  // Must be read before BuildFrameList replaces the list and resets the position.
  const int before = shownLimit_ >= 0 ? shownLimit_ : ShownLimit();
  if (speed != record_.speed || acceleration != record_.acceleration) {
    record_.speed = speed;
    record_.acceleration = acceleration;
    record_.Prepare();
  }
  BuildFrameList();
  const int i = FrameHolding(frames_, before);
  if (reset) {
    if (i >= 0) current_ = i;
  } else {
    // The rebuilt list plays from the top down, so index i is found at position n - 1 - i. With
    // {10, 20, 30, 40} and a previous limit of 25, i is 1 and position 2 shows 20. A limit outside
    // the list starts again at position 0.
    current_ = i >= 0 ? int(frames_.size()) - 1 - i : 0;
  }
  if (reset) {
    // The record already holds the exact values; without the blockers the sliders would send their
    // rounded ones back through ChangeMapping.
    const QSignalBlocker quietSpeed(speedSlider_), quietAcceleration(accelerationSlider_);
    speedSlider_->setValue(SpeedToSlider(record_.speed));
    accelerationSlider_->setValue(AccelerationToSlider(record_.acceleration));
  }
  RefreshTexts();
}

void IterMovie::OnCommand(int id) {
  switch (id) {
    case kReset:
      ChangeMapping(kDefaultSpeed, kDefaultAcceleration, true);
      return;
    case kPause:
      SetPaused(!paused_);
      return;
    case kPingPong: {
      const bool checked = IsItemChecked(kPingPong);
      if (checked == pingPong_) return;
      ascending_ = false;
      const int n = int(frames_.size());
      // Switching off on the way back keeps the frame and the direction. With 5 frames, position 6
      // shows index 2 with limits rising; it becomes position 2 of an ascending run, which shows
      // index 2 too.
      if (!checked && current_ >= n) {
        ascending_ = true;
        current_ = 2 * n - current_ - 2;
      }
      pingPong_ = checked;
      RefreshTexts();
      return;
    }
    case kSetup: {
      QStringList names;
      int chosen = 0;
      // The list opens on the writer's present encoder, or on the first entry if no name matches.
      for (const framework::video::AviEncoder& encoder : framework::video::AviEncoders()) {
        if (encoder.name == writer.encoder) chosen = int(names.size());
        names << QString::fromStdString(encoder.name + " - " + encoder.description);
      }
      bool ok = false;
      const QString pick =
          QInputDialog::getItem(GetWindow(), QStringLiteral("Video Compression"),
                                QStringLiteral("&Compressor:"), names, chosen, false, &ok);
      // The text before the first " - " is taken as the name, so an encoder name must not contain
      // that separator itself.
      if (ok) writer.encoder = pick.section(QStringLiteral(" - "), 0, 0).toStdString();
      return;
    }
    case kRender:
      Render();
      return;
    default:
      VarlowDialog::OnCommand(id);
  }
}

void IterMovie::Render() {
  const std::string folder = ZoomDialog::MoviesFolder();
  std::string proposed;
  {
    const auto key = framework::OpenSettingsKey("VariousSettings");
    proposed = framework::ReadSettingText(key.get(), "IterationMovieName", 1000, "");
  }
  if (proposed.empty()) proposed = folder;
  // The document's name replaces the file name but the folder stays: "/m/" and document "/d/a.x"
  // propose "/m/a.avi".
  if (!documentPath_.empty()) {
    const size_t slash = documentPath_.rfind('/');
    const std::string name =
        slash == std::string::npos ? documentPath_ : documentPath_.substr(slash + 1);
    const size_t cut = proposed.rfind('/');
    proposed = ReplaceExtension(
        (cut == std::string::npos ? std::string() : proposed.substr(0, cut + 1)) + name, ".avi");
  }
  if (proposed.empty() || proposed.back() == '/') proposed += "Untitled.avi";
  // The timer keeps running under the file dialog, so the preview is halted first. It stays paused
  // afterwards, even if the dialog is cancelled.
  if (!paused_) SetPaused(true);

  framework::ui::FileDialogRequest request;
  request.open = false;
  request.owner = GetWindow();
  request.title = "Save Iteration Movie As";
  request.fileName = proposed;
  request.filter = "AVI Files (*.avi)|*.avi|All Files (*.*)|*.*||";
  request.defaultExtension = "avi";
  request.flags = framework::ui::kOverwritePrompt;
  const auto chosen = framework::ui::RunFileDialog(GetFileDialogs(), request);
  if (!chosen) return;
  const std::string path = *chosen;
  {
    const auto key = framework::CreateSettingsKey("VariousSettings");
    const size_t slash = path.rfind('/');
    // With a document only the folder is remembered, since the name comes from the document each
    // time; the trailing slash is kept so that a later run without a document can append
    // "Untitled.avi".
    framework::WriteSettingText(
        key.get(), "IterationMovieName",
        documentPath_.empty() || slash == std::string::npos ? path : path.substr(0, slash + 1));
  }
  // The movie and its parts take their names only once complete: a movie
  // there before stays until then. Files where later parts go are replaced
  // only when the user says so, once for all of them.
  writer.writeAside = true;
  replaceParts_.reset();
  writer.mayReplacePart = [this](const std::string& part) {
    if (!replaceParts_) {
      replaceParts_ =
          framework::ui::AskYesNo(
              "'" + part +
                  "' is there already.\nDo you want to replace it, and the files "
                  "where the movie's later parts go?",
              GetWindow(), framework::ui::MessageAnswer::kNo) == framework::ui::MessageAnswer::kYes;
    }
    return *replaceParts_;
  };
  renderFailed_ = false;
  if (!view_ || !writer.Start(path, view_->DisplayBitmap())) {
    framework::ui::ShowMessage("Couldn't open file '" + path + "' to save animation to");
    return;
  }
  lastMoviePath = path;
  IterAnimMeter meter(GetWindow(), path);
  meter.title = "Rendering";
  meter.label = "Frame";
  // The meter reads the position through this pointer, so Tick advances current_ before it asks
  // for an update.
  meter.index = &current_;
  meter.total = PlayPositions(int(frames_.size()), pingPong_);
  current_ = 0;
  rendering_ = true;
  meter_ = &meter;
  // Returns only when the meter ends; until then the dialog's timer keeps calling Tick from inside
  // this modal loop, and that is where the frames are written.
  meter.DoModal();
  meter_ = nullptr;
  // Still set if the meter ended before the last frame. The frames written up to then are closed
  // and played as a complete movie.
  rendering_ = false;
  // The index and the trailer go out last: a movie whose close fails is as
  // broken as one whose frame failed, and is neither kept nor played.
  if (!writer.Close() || renderFailed_) {
    std::remove((writer.CurrentFileName() + framework::video::AviWriter::kAsideSuffix).c_str());
    if (!renderFailed_) framework::ui::ShowMessage(kWriteError);
    return;
  }
  playMovie(path);
}

}  // namespace app::tools

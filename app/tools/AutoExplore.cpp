/*
 * Steps a bound view into its fractal by itself and saves what it finds. A finished calculation
 * reaches OnNotice, which only sets state.stepRequested; the window's timer takes that request and
 * calls Step. Step wraps the view and its document in a Target and lets ExploreStep decide whether
 * to save or to zoom. The input handlers, the timer and the steps share `state`, so the controls
 * are updated after a step. OpenFor binds the view before it opens the window, and binding another
 * view or closing the window ends a run.
 */
#include "app/tools/AutoExplore.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <cerrno>

#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "app/MandBitmap.h"
#include "app/tools/MovieWindows.h"
#include "app/tools/Posters.h"
#include "engine/FractalLocation.h"
#include "engine/IterDataBase.h"
#include "engine/VariousSettings.h"
#include "framework/FileHelpers.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/UpDownArrows.h"
#include "framework/ui/UserMessages.h"

namespace app::tools {

namespace {

constexpr const char* kSection = "AutoExploreSettings";
// Pairs of shown text and file pattern, split by bars and ended by two.
constexpr const char* kFilter = "Kel Vane Files (*.kv)|*.kv|All Files(*.*)|*.*||";
constexpr const char* kSaveTitle = "Save Auto Explored Images As";
constexpr const char* kNoPlaceText = "Couldn't find an interesting place to auto-explore";

// Why the names of finds cannot be looked up: a folder on the way that may
// not be searched fails the look-up, not a write.
std::string NameLookupProblem(int error) {
  if (error == EACCES || error == EPERM)
    return "You do not have permission to look into the folder it is in.";
  return framework::DescribeFileError(error, true);
}

// "autofound0000.kv" in the documents folder's "Kel Vane/", made when missing.
std::string DefaultBaseName() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt returns an empty path when it can't determine the location; the home folder then stands in.
  if (documents.isEmpty()) documents = QDir::homePath();
  const QString folder = documents + QStringLiteral("/Kel Vane/");
  // Creates missing parent folders too and leaves an existing folder as it is.
  QDir().mkpath(folder);
  // The four digits matter: SplitFindName reads width 4 and number 0 from them, so the finds run
  // 0000, 0001 and so on.
  return (folder + QStringLiteral("autofound0000.kv")).toStdString();
}

}  // namespace

// The bound view and its document as a step uses them.
class AutoExplore::Target : public ExploreTarget {
 public:
  // Holds references only. Step builds one on its stack for a single step, after checking that the
  // view and the document exist.
  Target(AutoExplore& owner, ExploredView& view, CZephonDoc& doc)
      : owner_(owner), view_(view), doc_(doc) {}

  double ZoomCount() const override { return doc_.Location().zoomCount; }
  std::optional<std::pair<int, int>> InterestingPixel() override {
    engine::IterDataBase* grid = doc_.Grid();
    int x = 0, y = 0;
    // A missing grid and a grid without an interesting place give the same answer, which
    // ExploreStep turns into kNoPlace and the end of the run.
    if (!grid || !grid->FindInterestingPlace(&x, &y)) return std::nullopt;
    const MandBitmap& bitmap = view_.DisplayBitmap();
    return CellToPixel(x, y, grid->Width(), grid->Height(), bitmap.width, bitmap.height);
  }
  void ZoomIn(int x, int y, double factor) override { view_.Zoom(x, y, x, y, factor, false); }
  bool Save(const std::string& path) override {
    // The name shows before the save, which may keep the user a while with
    // its message.
    owner_.SetItemText(kNameEdit, path);
    return doc_.SaveCopy(path);
  }
  void ReturnToStart() override {
    // The calculation is stopped before the location changes under it and restarted once the new
    // depth is set.
    doc_.StopCalculation();
    // Adding the negated count brings the depth back to 0: at zoom count 30 the change is -30.
    doc_.ChangeZoomCount(-doc_.Location().zoomCount, true, true);
    view_.RefreshToolWindows();
    doc_.RestartCalculation(false, 1.0);
  }

 private:
  AutoExplore& owner_;
  ExploredView& view_;
  CZephonDoc& doc_;
};

AutoExplore::AutoExplore() : VarlowDialog(kTemplateId, nullptr) {
  const auto key = framework::OpenSettingsKey(kSection);
  // The last argument is the default; 1, 0 and 30 here repeat the initial values in ExploreState,
  // so change them together.
  state.zoomAmount =
      framework::ReadSettingInt(key.get(), "ZoomAmount", kMinZoomAmount, kMaxZoomAmount, 1);
  state.findNumber =
      framework::ReadSettingInt(key.get(), "FindNumber", kMinFindNumber, kMaxFindNumber, 0);
  state.savePoint =
      framework::ReadSettingInt(key.get(), "SavePoint", kMinSavePoint, kMaxSavePoint, 30);
  state.baseName = framework::ReadSettingText(key.get(), "BaseName", kNameBufferSize, "");
  if (state.baseName.empty()) state.baseName = DefaultBaseName();
}

// The window must go in this body: once the base destructor runs, virtual calls no longer reach
// this class's overrides.
AutoExplore::~AutoExplore() {
  // Runs this class's OnDestroy, which stops a run.
  DestroyWindow();
  // Settings are written when the explorer object goes, not when its window closes. Autosave is
  // not among them, so a new explorer starts with it off.
  const auto key = framework::CreateSettingsKey(kSection);
  framework::WriteSettingInt(key.get(), "ZoomAmount", state.zoomAmount);
  framework::WriteSettingInt(key.get(), "FindNumber", state.findNumber);
  framework::WriteSettingInt(key.get(), "SavePoint", state.savePoint);
  framework::WriteSettingText(key.get(), "BaseName", state.baseName);
}

void AutoExplore::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Auto Explorer"));
  // Id 0 serves labels that are not looked up later. The save point and name labels have ids
  // because EnableAutosaveControls has to find them.
  Place(new QLabel(QStringLiteral("Zoom increment:"), window), 0, {7, 9, 70, 9});
  auto* amount = new QLabel(QStringLiteral("1"), window);
  amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Place(amount, kZoomAmountText, {79, 7, 14, 12});
  Place(new framework::ui::UpDownArrows(window), kZoomAmountSpin, {95, 7, 10, 12});
  Place(new QPushButton(QStringLiteral("&Start"), window), kStartStop, {157, 6, 50, 14});
  Place(new QCheckBox(QStringLiteral("&Autosave"), window), kAutosave, {7, 24, 80, 10});
  auto* pointLabel = new QLabel(QStringLiteral("Save &zoom level:"), window);
  Place(pointLabel, kSavePointLabel, {7, 41, 70, 9});
  auto* point = new QLineEdit(window);
  pointLabel->setBuddy(point);
  Place(point, kSavePointEdit, {79, 39, 32, 12});
  Place(new framework::ui::UpDownArrows(window), kSavePointSpin, {111, 39, 10, 12});
  auto* nameLabel = new QLabel(QStringLiteral("Next &name:"), window);
  Place(nameLabel, kNameLabel, {7, 57, 70, 9});
  auto* name = new QLineEdit(window);
  nameLabel->setBuddy(name);
  Place(name, kNameEdit, {79, 55, 108, 12});
  Place(new QPushButton(QStringLiteral("&..."), window), kBrowse, {191, 54, 16, 14});
  Place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand,
        {103, 71, 50, 14});
  // Created without text: OnInitDialog names it, since the wording depends on how the window was
  // opened.
  auto* close = new QPushButton(window);
  close->setDefault(true);
  Place(close, framework::ui::IDOK, {157, 71, 50, 14});
  // 0 moves with the width, 1 stretches with it, anything else stays.
  layout = {{kNameEdit, 1, 2}, {kBrowse, 0, 2}};
}

// The handlers get pointers into `state`, so the controls and ExploreStep work on the same values.
bool AutoExplore::OnInitDialog() {
  using namespace framework::ui;
  auto* name = AddHandler(new EditTextHandler(&state.baseName, kNameBufferSize), kNameEdit);
  auto* browse = AddHandler(new BrowseButtonHandler(&state.baseName, kNameBufferSize, false, "kv",
                                                    kOverwritePrompt, kFilter, kSaveTitle),
                            kBrowse);
  // This link runs one way, from the browse button to the name box, which share state.baseName.
  // The edit and spin pairs below are linked both ways, because either control can change the
  // number.
  browse->linked = name;
  auto* point = AddHandler(new EditBoxHandler<int>(&state.savePoint, kMinSavePoint, kMaxSavePoint),
                           kSavePointEdit);
  auto* pointSpin = AddHandler(
      new VarlowSpinControl<int>(&state.savePoint, kMinSavePoint, kMaxSavePoint), kSavePointSpin);
  point->linked = pointSpin;
  pointSpin->linked = point;
  auto* amount = AddHandler(
      new EditBoxHandler<int>(&state.zoomAmount, kMinZoomAmount, kMaxZoomAmount), kZoomAmountText);
  auto* amountSpin =
      AddHandler(new VarlowSpinControl<int>(&state.zoomAmount, kMinZoomAmount, kMaxZoomAmount),
                 kZoomAmountSpin);
  amount->linked = amountSpin;
  amountSpin->linked = amount;
  SetItemChecked(kAutosave, state.autosave);
  // OpenFor sets `modeless` before the window is created, so the caption can be chosen here.
  SetItemText(IDOK, modeless ? "Close" : "Exit");
  EnableAutosaveControls();
  const bool built = VarlowDialog::OnInitDialog();
  ShowRunning();
  // The window owns the timer and is also the connection's context, so no tick arrives after the
  // window is gone, and timer_ turns null by itself.
  timer_ = new QTimer(GetWindow());
  QObject::connect(timer_, &QTimer::timeout, GetWindow(), [this] { OnTimer(); });
  timer_->start(kTimerMs);
  return built;
}

void AutoExplore::OnDestroy() {
  // Comes before the base class's part because Stop still sets the button's caption.
  Stop();
  // timer_ is null if the window goes before OnInitDialog has made it.
  if (timer_) timer_->stop();
  VarlowDialog::OnDestroy();
}

void AutoExplore::OnCommand(int id) {
  if (id == kStartStop) {
    StartOrStop();
  } else if (id == kAutosave) {
    state.autosave = IsItemChecked(kAutosave);
    EnableAutosaveControls();
  } else {
    VarlowDialog::OnCommand(id);
  }
}

void AutoExplore::EnableAutosaveControls() {
  // The zoom increment and Start stay out of this list, since they apply with autosave off too.
  for (int id : {kSavePointLabel, kSavePointEdit, kSavePointSpin, kNameLabel, kNameEdit, kBrowse})
    framework::ui::EnableControl(GetItem(id), state.autosave);
}

void AutoExplore::ShowRunning() {
  SetItemText(kStartStop, state.running ? "&Stop" : "&Start");
}

void AutoExplore::Stop() {
  // Only the flag is cleared: a calculation under way carries on, and when its request is taken
  // TakeStepRequest finds no run and drops it.
  state.running = false;
  ShowRunning();
}

void AutoExplore::StartOrStop() {
  const bool step = ToggleRunning(state);
  ShowRunning();
  // The first step runs at once, because a view whose picture is already finished would send no
  // completion to start from.
  if (step) Step();
}

// Steps start here and not inside OnNotice, so the view's completion notice has returned before
// the next zoom begins.
void AutoExplore::OnTimer() {
  // A poster draws from the document as it stands: the step waits for it.
  if (TakeStepRequest(state, PosterInProgress())) Step();
}

void AutoExplore::Step() {
  // A zoom's animation or a save's message may let the timer in again.
  if (stepping_) return;
  ExploredView* view = view_;
  CZephonDoc* doc = view ? view->GetDocument() : nullptr;
  // Without a view or document there is nothing to step, so a run just started by the button is
  // ended again and its caption restored.
  if (!doc) {
    Stop();
    return;
  }
  // Set around the whole step, so a nested call returns at the check above.
  stepping_ = true;
  Target target(*this, *view, *doc);
  const StepResult result = ExploreStep(state, target);
  stepping_ = false;
  // The step may have moved the base name on to the next number and may have ended the run, so
  // both the fields and the button are brought up to date.
  UpdateAllControls();
  ShowRunning();
  // kSaveFailed shows nothing here, because the document has already told the user why. The three
  // results with a message have all cleared state.running, so ticks that arrive while the message
  // is open start no step.
  if (result == StepResult::kNoPlace) {
    framework::ui::ShowMessage(kNoPlaceText, framework::ui::MessageIcon::kWarning, GetWindow());
  } else if (result == StepResult::kNoFreeName) {
    framework::ui::ShowMessage("No name of the form of '" + state.baseName +
                                   "' is free: every number from 0 to 99999 is taken.",
                               framework::ui::MessageIcon::kWarning, GetWindow());
  } else if (result == StepResult::kNameUnusable) {
    framework::ui::ShowMessage("Couldn't look for a free name of the form of '" + state.baseName +
                                   "'.\n" + NameLookupProblem(state.nameError),
                               framework::ui::MessageIcon::kWarning, GetWindow());
  }
}

void AutoExplore::Bind(ExploredView* view) {
  // Reopening the window for the same view returns here and leaves its run going.
  if (view_ == view) return;
  view_ = view;
  attachedView = view ? &view->Widget() : nullptr;
  if (GetWindow()) UpdateCaption();
  // A completion of the previous view must not count for the new one.
  state.stepRequested = false;
  Stop();
}

ExploredView* AutoExplore::BoundView() const {
  return view_;
}

// Binding comes first, so the window opens with its view attached. An open window gets Create
// again, whatever mode it has; otherwise the advanced setting chooses between a modeless window
// and DoModal, and `modeless` is set before either because OnInitDialog reads it.
void AutoExplore::OpenFor(ExploredView* view) {
  Bind(view);
  if (GetWindow()) {
    Create();
  } else if (engine::ProgramSettings().advanced) {
    modeless = true;
    Create();
  } else {
    modeless = false;
    DoModal();
  }
}

void AutoExplore::ViewCompleted(ExploredView* view) {
  // A flag, not a count: several completions before the next tick lead to one step. Other views'
  // completions are ignored, as are those that come without a window.
  if (GetWindow() && view && view == view_) state.stepRequested = true;
}

void AutoExplore::OnNotice(const ViewNotice& notice) {
  if (notice.what == Notice::kCalculationDone) {
    // A movie made in the view takes its pictures.
    const MovieWindows* movies = MovieWindows::Instance();
    // Without a MovieWindows instance no movie can claim the picture, so the completion counts.
    if (!movies || !movies->MakingMovieIn(notice.view)) ViewCompleted(notice.view);
  } else if (notice.what == Notice::kViewClosing) {
    ReleaseView(notice.view);
  }
}

void AutoExplore::ReleaseView(ExploredView* view) {
  if (!view || view != view_) return;
  // The pointers are cleared before the window is destroyed, so nothing that runs during the
  // closing reaches the view through them. DestroyWindow then ends the run through OnDestroy.
  view_ = nullptr;
  attachedView = nullptr;
  state.stepRequested = false;
  DestroyWindow();
}

}  // namespace app::tools

/*
 * Joins the one palette to its editing window: a table of commands changes the palette, and the
 * window's controls and curve windows do the same for speed, rotation and single points. An edit
 * usually pushes an undo step, changes the palette, refreshes the controls if needed and calls
 * UpdatePalette; palette notices then repaint the strip. The three curve windows work directly on
 * curves inside the palette, so they are detached before the edited set changes and attached again
 * after. Cycling locks the slider, the curves and nearly all commands until it stops. The window's
 * child pointers may be null, since the editor outlives its window.
 */
#include "app/tools/PaletteEditor.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "app/PaletteEditorRoute.h"
#include "app/PalettePresets.h"
#include "app/tools/SetColour.h"
#include "framework/ui/DisplayPalette.h"
#include "framework/ui/MessageHandlers.h"
#include "framework/ui/UpDownArrows.h"

namespace app::tools {

using framework::ui::CommandState;
using framework::ui::ControlNotification;

namespace {

// Positions count from 0, so 228 positions give a slider that ends at 227.
constexpr int kLastPosition = kCurvePositions - 1;
// Pixels left free at each end of the strip. MarkRect and paintEvent must use the same inset, or
// the mark would stand beside its colour.
constexpr int kStripInset = 3;
// The speed edit is read up to this many characters.
constexpr size_t kSpeedTextLength = 29;
// In the order of the curves within a set, since AttachCurves uses one index for both.
const QColor kCurveColours[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};

// The decimal integer the text starts with (after blanks), saturated to the
// int range; nothing when it starts with none.
std::optional<int> ReadDecimal(std::string text) {
  // The cut comes before parsing, so digits past the limit do not count.
  if (text.size() > kSpeedTextLength) text.resize(kSpeedTextLength);
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  // strtol stops at the limits of long, which can be wider than int, hence the two range checks
  // below. "12abc" gives 12, "99999999999" gives INT_MAX, and "abc" leaves end at begin and gives
  // nothing.
  const long value = std::strtol(begin, &end, 10);
  if (end == begin) return std::nullopt;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return int(value);
}

// A menu text with the printf arguments filled in, at most 99 characters.
template <class... Args>
std::string MenuText(const char* format, Args... args) {
  char text[100];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

// The editor's commands, one row each: the menu text, the update rule that
// enables (and checks) it, and what it does. The menus, the keys and the
// command route all go through this table, and a command runs only when its
// rule enables it at that moment.
class PaletteEditor::CommandTable : public framework::ui::CommandTarget {
 public:
  // Built while the editor's constructor is still in its initialiser list, so it may use only
  // members declared before commands_, such as palette_.
  explicit CommandTable(PaletteEditor& editor);

 private:
  using Rule = std::function<bool()>;
  using Text = std::function<std::string()>;
  void Row(int id, Text text, Rule enabled, std::function<void()> run,
           std::function<int()> checked = {});
};

// The rules outlive this constructor, so they hold copies of the local rule objects but refer to
// the palette and editor themselves, and so test the state at the moment of the call.
PaletteEditor::CommandTable::CommandTable(PaletteEditor& e) {
  Palette& p = e.palette_;
  const auto fixed = [](const char* text) { return [text] { return std::string(text); }; };
  const Rule always = [] { return true; };
  const Rule still = [&p] { return !p.cycling; };
  // Tests cycling first, then the selection in the curve group, which spans all three attached
  // curves.
  const Rule selection = [&e, still] { return still() && e.group_.HasSelection(); };
  const Rule stripes = [&p, still] { return p.stripes && still(); };
  // Odd counts only while stripes are shown. With stripes off, Even is therefore the checked item,
  // though both items are disabled.
  const auto oddShown = [&p] { return p.stripes && p.editingOdd; };

  Row(kOpen, fixed("&Open...\tCtrl+O"), still, [&p] { p.OpenPaletteFile(); });
  Row(kSave, fixed("&Save\tCtrl+S"), still, [&p] { p.SavePaletteFile(); });
  Row(kSaveAs, fixed("Save &As..."), still, [&p] { p.SavePaletteFileAs(); });
  Row(kReset, fixed("&Reset\tCtrl+R"), still, [&e] { e.ResetPalette(); });
  Row(kClose, fixed("&Close"), always, [&e] { e.DestroyWindow(); });
  Row(
      kUndo,
      [&e] {
        const char* label = e.undo_.UndoLabel();
        return label ? MenuText("&Undo %s\tCtrl+Z", label) : "&Undo\tCtrl+Z";
      },
      [&e, still] { return still() && e.undo_.CanUndo(); }, [&e] { e.Undo(); });
  Row(
      kRedo,
      [&e] {
        const char* label = e.undo_.RedoLabel();
        return label ? MenuText("&Redo %s\tCtrl+Shift+Z", label) : "&Redo\tCtrl+Shift+Z";
      },
      [&e, still] { return still() && e.undo_.CanRedo(); }, [&e] { e.Redo(); });
  // The undo step comes first so that it holds the curves as they were. The selection is copied
  // before it is deleted, as nothing would be left to copy afterwards.
  Row(kCut, fixed("Cu&t\tCtrl+X"), selection, [&e] {
    e.PushUndo("Cut", false);
    e.group_.CopySelection();
    e.group_.DeleteSelection();
    e.CurvesChangedWithoutMark();
  });
  Row(kCopy, fixed("&Copy\tCtrl+C"), selection, [&e] {
    e.group_.CopySelection();
    e.palette_.UpdatePalette(0);
  });
  // Paste needs no selection, only points on the curve clipboard. It updates the palette directly,
  // so unlike Cut and Delete it leaves the strip's mark in place.
  Row(
      kPaste, fixed("&Paste\tCtrl+V"), [still] { return still() && CurveClipboardHasPoints(); },
      [&e] {
        e.PushUndo("Paste", false);
        e.group_.PasteCurves();
        e.palette_.UpdatePalette(0);
      });
  Row(kDelete, fixed("&Delete\tDel"), selection, [&e] {
    e.PushUndo("Delete", false);
    e.group_.DeleteSelection();
    e.CurvesChangedWithoutMark();
  });
  Row(kInterior, fixed("&Interior..."), still, [&e] { e.SetEntryColour(kInteriorEntry); });
  Row(kEdgeFill, fixed("Edge &Fill..."), still, [&e] { e.SetEntryColour(kEdgeFillEntry); });
  Row(
      kShowStripes, fixed("&Show Stripes"), still, [&e] { e.ToggleStripes(); },
      [&p] { return p.stripes ? 1 : 0; });
  Row(
      kEditEven, fixed("Edit &Even"), stripes, [&e] { e.EditSet(0); },
      [oddShown] { return oddShown() ? 0 : 1; });
  Row(
      kEditOdd, fixed("Edit &Odd"), stripes, [&e] { e.EditSet(1); },
      [oddShown] { return oddShown() ? 1 : 0; });
  // Has no text because no menu shows it. It is enabled even while cycling, so Escape can still
  // close the window.
  Row(kEscape, {}, always, [&e] { e.OnCancel(); });
  // Presets count from 1 here and from 0 in both arrays. The remainder makes the tenth show
  // Ctrl+0, which matches the key the editor's constructor assigns to it.
  for (int n = 1; n <= int(kPresets.size()); ++n) {
    Row(
        kPresets[size_t(n - 1)],
        [n] { return MenuText("%s\tCtrl+%d", PalettePresets[n - 1].name, n % 10); }, still,
        [&e, n] { e.LoadPreset(n); });
  }
}

void PaletteEditor::CommandTable::Row(int id, Text text, Rule enabled, std::function<void()> run,
                                      std::function<int()> checked) {
  // A row without a text or check function leaves that part of the state untouched. UpdateMenu
  // relies on this to tell a plain item from a checkable one.
  OnUpdate(id, [text, enabled, checked](CommandState& state) {
    if (text) state.SetText(text());
    state.Enable(enabled());
    if (checked) state.SetCheck(checked());
  });
  // The rule is asked again here because a shortcut can arrive without any menu having been
  // updated first.
  OnCommand(id, [enabled, run] {
    if (enabled()) run();
  });
}

// Cycling runs only while the editor is the active window.
class PaletteEditor::ActivationWatch : public QObject {
 public:
  explicit ActivationWatch(PaletteEditor& editor) : editor_(editor) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only watches: the base class's result is returned, so the window still gets the event.
    if (event->type() == QEvent::WindowDeactivate) editor_.StopCyclingOnDeactivation();
    return QObject::eventFilter(watched, event);
  }

 private:
  PaletteEditor& editor_;
};

PaletteEditor::PaletteEditor(Palette& palette)
    : VarlowDialog(kTemplateId),
      palette_(palette),
      commands_(std::make_unique<CommandTable>(*this)) {
  palette_.SetEditorHooks(this);
  cycleTimer_.setInterval(kCycleTimerMs);
  // The connection needs no context object, since the timer is a member and goes away with the
  // editor.
  QObject::connect(&cycleTimer_, &QTimer::timeout, [this] { CycleTimerTick(); });
  const auto key = [this](QKeySequence keys, int id) { accelerators.push_back({keys, id}); };
  key(QKeySequence(Qt::CTRL | Qt::Key_O), kOpen);
  key(QKeySequence(Qt::CTRL | Qt::Key_S), kSave);
  key(QKeySequence(Qt::CTRL | Qt::Key_R), kReset);
  key(QKeySequence(Qt::CTRL | Qt::Key_Z), kUndo);
  key(QKeySequence(Qt::ALT | Qt::Key_Backspace), kUndo);
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), kRedo);
  key(QKeySequence(Qt::CTRL | Qt::Key_A), kRedo);
  key(QKeySequence(Qt::ALT | Qt::Key_Insert), kRedo);
  key(QKeySequence(Qt::CTRL | Qt::Key_X), kCut);
  key(QKeySequence(Qt::SHIFT | Qt::Key_Delete), kCut);
  key(QKeySequence(Qt::CTRL | Qt::Key_C), kCopy);
  key(QKeySequence(Qt::CTRL | Qt::Key_Insert), kCopy);
  key(QKeySequence(Qt::CTRL | Qt::Key_V), kPaste);
  key(QKeySequence(Qt::SHIFT | Qt::Key_Insert), kPaste);
  key(QKeySequence(Qt::Key_Delete), kDelete);
  // n runs from 0 to 9 and gives the keys 1 to 9 and then 0: n = 0 is Ctrl+1 for the first preset,
  // n = 9 is Ctrl+0 for the tenth.
  for (int n = 0; n < 10; ++n)
    key(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + (n + 1) % 10)), kPresets[size_t(n)]);
}

PaletteEditor::~PaletteEditor() {
  // The window may outlive the editor until the event loop deletes it, and
  // its last deactivation must not reach an editor that is gone.
  delete activationWatch_.data();
  // Closed here rather than left to the base class, because virtual calls made during the base
  // destructor no longer reach this class's overrides.
  DestroyWindow();
  palette_.SetEditorHooks(nullptr);
}

void PaletteEditor::Open() {
  modeless = true;
  Create();
}

framework::ui::CommandTarget* PaletteEditor::Commands() {
  return GetWindow() ? commands_.get() : nullptr;
}

// ---------------------------------------------------------------------------
// The window

void PaletteEditor::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Colour Palette"));
  window->setSizeGripEnabled(true);
  const QFontMetrics metrics(window->font());

  menuBar_ = new QMenuBar(window);
  // Builds one menu from command ids, with 0 as a separator. Each action carries its id as data,
  // by which UpdateMenu finds its state. The window is the context of the connections, so they end
  // with it.
  const auto menu = [&](const char* title, std::initializer_list<int> ids) {
    QMenu* m = menuBar_->addMenu(QString::fromUtf8(title));
    for (int id : ids) {
      if (id == 0) {
        m->addSeparator();
        continue;
      }
      QAction* action = m->addAction(QString());
      action->setData(id);
      QObject::connect(action, &QAction::triggered, window, [this, id] { RunCommand(id); });
    }
    // Undo labels, the selection and cycling change between openings, so the items are refreshed
    // just before the menu shows. The call below gives the still empty actions their first texts.
    QObject::connect(m, &QMenu::aboutToShow, window, [this, m] { UpdateMenu(m); });
    UpdateMenu(m);
  };
  menu("&File", {kOpen, kSave, kSaveAs, 0, kReset, 0, kClose});
  menu("&Edit", {kUndo, kRedo, 0, kCut, kCopy, kPaste, kDelete});
  menu("&Presets", {kPresets[0], kPresets[1], kPresets[2], kPresets[3], kPresets[4], kPresets[5],
                    kPresets[6], kPresets[7], kPresets[8], kPresets[9]});
  menu("&Colours", {kInterior, kEdgeFill, 0, kShowStripes, kEditEven, kEditOdd});
  const int menuHeight = menuBar_->sizeHint().height();
  // Far wider than the window, so the bar spans it at any size without an entry in the layout.
  menuBar_->setGeometry(0, 0, 10000, menuHeight);
  // The bar's height in eighths of the font's height, rounded up: 22 pixels with a 16-pixel font
  // give (176 + 15) / 16 = 11. The controls below are shifted down by it and GetTemplateSize adds
  // it, so it must be set before the first Place.
  menuUnits_ = (menuHeight * 8 + metrics.height() - 1) / metrics.height();

  // Made before the curve windows because later siblings lie on top in Qt, and the curves must
  // show over the strip.
  strip_ = new PaletteStrip(window, *this);
  Place(strip_, kStrip, {6, 7 + menuUnits_, 227, 115});
  for (int i = 0; i < 3; ++i) {
    auto* curve = new CurveEditWindow(window, this);
    curveWindows_[size_t(i)] = curve;
    // Starts 7, 43 and 79 units below the strip's top, with a height of 29 out of 115. PlaceCurves
    // repeats these proportions in pixels, so change both together.
    Place(curve, kRedCurve + i, {6, 14 + 36 * i + menuUnits_, 227, 29});
  }
  scrollSlider_ = new QSlider(Qt::Horizontal, window);
  Place(scrollSlider_, kScrollSlider, {6, 124 + menuUnits_, 227, 14});
  QObject::connect(scrollSlider_, &QSlider::valueChanged, window,
                   [this](int position) { OnScrollSlider(position); });

  Place(new QCheckBox(QStringLiteral("C&ycle colours"), window), kCycleColours,
        {8, 142 + menuUnits_, 86, 10});
  Place(new QCheckBox(QStringLiteral("Cycle &backwards"), window), kCycleBackwards,
        {8, 156 + menuUnits_, 86, 10});
  Place(new QLabel(QStringLiteral("Cyc&le speed:"), window), kSpeedLabel,
        {95, 143 + menuUnits_, 51, 8});
  auto* speed = new QLineEdit(window);
  Place(speed, kSpeedEdit, {146, 141 + menuUnits_, 22, 12});
  static_cast<QLabel*>(GetItem(kSpeedLabel))->setBuddy(speed);
  auto* arrows = new framework::ui::UpDownArrows(window);
  Place(arrows, kSpeedArrows, {168, 141 + menuUnits_, 10, 12});
  Place(new QLabel(QStringLiteral("Index:"), window), kIndexLabel, {95, 158 + menuUnits_, 26, 8});
  Place(new QLabel(QString(), window), kIndexText, {122, 158 + menuUnits_, 20, 8});
  Place(new QLabel(QStringLiteral("R,G,B:"), window), kColourLabel, {95, 170 + menuUnits_, 26, 8});
  Place(new QLabel(QString(), window), kColourText, {122, 170 + menuUnits_, 60, 8});
  auto* close = new QPushButton(QStringLiteral("Close"), window);
  close->setDefault(true);
  Place(close, framework::ui::IDOK, {183, 141 + menuUnits_, 50, 14});
  Place(new QPushButton(QStringLiteral("&Help"), window), framework::ui::kHelpCommand,
        {183, 159 + menuUnits_, 50, 14});

  // 0 moves with the size change, 1 stretches with it, 2 stays.
  layout = {{kStrip, 1, 1}, {kScrollSlider, 1, 0}};
  // These controls keep their horizontal place and follow the bottom edge. The curve windows are
  // left out because OnSize places them from the strip.
  for (int id :
       {kCycleColours, framework::ui::IDOK, framework::ui::kHelpCommand, kSpeedLabel, kSpeedEdit,
        kSpeedArrows, kCycleBackwards, kIndexLabel, kIndexText, kColourLabel, kColourText})
    layout.push_back({id, 2, 0});
  auto* watch = new ActivationWatch(*this);
  // The window owns the filter, and the QPointer turns null when the window deletes it, so the
  // editor's destructor can delete it in either case.
  watch->setParent(window);
  window->installEventFilter(watch);
  activationWatch_ = watch;
}

bool PaletteEditor::OnInitDialog() {
  AddHandler(new framework::ui::ControlCallback(ControlNotification::kStepped,
                                                [this](int delta) { OnSpeedStep(delta); }),
             kSpeedArrows);
  AddHandler(new framework::ui::ControlCallback(ControlNotification::kFocusOut,
                                                [this](int) { OnSpeedEditDone(); }),
             kSpeedEdit);
  VarlowDialog::OnInitDialog();
  // Publishes the table for the command route while the window exists; OnDestroy takes it back.
  SetPaletteEditorCommands(commands_.get());
  PlaceCurves();
  AttachCurves();
  // Cycling must be off before RefreshControls, which copies the flag into the check box and then
  // acts on the box. A flag left on would start the timer and push an undo step as the window
  // opens.
  cycleTimer_.stop();
  palette_.cycling = false;
  RefreshControls();
  return true;
}

void PaletteEditor::OnDestroy() {
  // Clears the route only if it still leads to this table, so another editor's registration is
  // left alone.
  if (PaletteEditorCommands() == commands_.get()) SetPaletteEditorCommands(nullptr);
  VarlowDialog::OnDestroy();
  // The curves belong to the palette and live on, so only the links to them are dropped.
  DetachCurves();
  cycleTimer_.stop();
  // Nothing rotates the colours any more.
  palette_.cycling = false;
  mark_ = kNoMark;
}

void PaletteEditor::OnCancel() {
  bool cancelled = false;
  // Escape first ends a drag under way, and the window closes only if no curve window had one. The
  // loop has no early exit, so each is asked.
  for (const auto& window : curveWindows_)
    if (window && window->CancelTracking()) cancelled = true;
  if (!cancelled) DestroyWindow();
}

void PaletteEditor::OnCommand(int id) {
  // The two check boxes are handled here, the menu commands go through the table with its rules,
  // and the rest, such as the Close and Help buttons, go to the base class.
  if (id == kCycleColours) {
    OnCycleColours();
  } else if (id == kCycleBackwards) {
    palette_.cycleBackwards = IsItemChecked(kCycleBackwards);
  } else if (commands_->HasHandler(id)) {
    RunCommand(id);
  } else {
    VarlowDialog::OnCommand(id);
  }
}

void PaletteEditor::OnSize(framework::ui::SizeType type, int cx, int cy) {
  // The base class must resize the strip first, because PlaceCurves reads its new geometry.
  VarlowDialog::OnSize(type, cx, cy);
  PlaceCurves();
}

void PaletteEditor::PlaceCurves() {
  // A size change can come when there is no strip.
  if (!strip_) return;
  const QRect strip = strip_->geometry();
  const int t = strip.top(), h = strip.height();
  // Multiplies before dividing to keep the precision of whole numbers. A strip 230 pixels high
  // puts the curves 14, 86 and 158 pixels below its top, each 58 high.
  const int tops[3] = {t + h * 7 / 115, t + h * 43 / 115, t + h * 79 / 115};
  for (int i = 0; i < 3; ++i) {
    if (CurveEditWindow* window = curveWindows_[size_t(i)])
      window->setGeometry(strip.left(), tops[i], strip.width(), h * 29 / 115);
  }
}

void PaletteEditor::UpdateMenu(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    const CommandState state = CommandStateOf(action->data().toInt());
    action->setEnabled(state.enabled);
    // A negative check value means that the item has no check mark at all; 0 is an unchecked item
    // and 1 a checked one.
    action->setCheckable(state.checked >= 0);
    if (state.checked >= 0) action->setChecked(state.checked == 1);
    if (state.textSet) action->setText(QString::fromUtf8(state.text));
  }
}

// ---------------------------------------------------------------------------
// Commands

CommandState PaletteEditor::CommandStateOf(int id) {
  CommandState state;
  // An id without a row in the table counts as disabled.
  if (!commands_->HandleUpdate(id, state)) state.Enable(false);
  return state;
}

void PaletteEditor::RunCommand(int id) {
  commands_->HandleCommand(id);
}

void PaletteEditor::PushUndo(const char* label, bool merge) {
  undo_.Push(palette_, label, merge);
  // Every document saves the program's palette: what it stored is no
  // longer what Save would write.
  palette_.NoteEdited();
}

void PaletteEditor::Undo() {
  // With nothing to undo, the palette stays unmarked. Otherwise it counts as edited, since going
  // back also changes what Save would write. RefreshControls does nothing without a window, so
  // this works while the editor is closed.
  if (!undo_.Undo(palette_)) return;
  palette_.NoteEdited();
  RefreshControls();
  palette_.UpdatePalette(0);
}

void PaletteEditor::Redo() {
  if (!undo_.Redo(palette_)) return;
  palette_.NoteEdited();
  RefreshControls();
  palette_.UpdatePalette(0);
}

void PaletteEditor::ResetPalette() {
  PushUndo("Reset", true);
  palette_.SetDefaults();
  RefreshControls();
  palette_.UpdatePalette(0);
}

void PaletteEditor::LoadPreset(int preset) {
  // Presets count from 1, and the preset's name becomes the undo label: the menu then reads "Undo"
  // and that name.
  PushUndo(PalettePresets[preset - 1].name, false);
  palette_.LoadPreset(preset);
  RefreshControls();
  palette_.UpdatePalette(0);
}

void PaletteEditor::ToggleStripes() {
  PushUndo("Toggle Stripes", true);
  // AttachCurves picks the set from the flags, so the windows let go of the old curves before the
  // flag changes. editingOdd is kept: hiding stripes while the odd set is edited shows curves 0 to
  // 2, and showing them again returns to 3 to 5.
  DetachCurves();
  palette_.stripes = !palette_.stripes;
  AttachCurves();
  CurvesChangedWithoutMark();
  RefreshControls();
}

// Changes only which set is shown for editing, so it pushes no undo step.
void PaletteEditor::EditSet(int odd) {
  DetachCurves();
  palette_.editingOdd = odd;
  AttachCurves();
  CurvesChangedWithoutMark();
}

void PaletteEditor::SetEntryColour(int entry) {
  const bool interior = entry == kInteriorEntry;
  const char* label = interior ? "Set Interior" : "Set Edge Detect";
  // Pushes directly instead of through PushUndo, so that the palette is marked as edited only
  // after OK. Any other result withdraws the step. The function given to the dialog lets it update
  // the palette while it is still open.
  undo_.Push(palette_, label, false);
  SetColour dialog(GetWindow(), entry, interior ? "Set Interior Colour" : "Set Edge Fill Colour",
                   [this] { palette_.UpdatePalette(0); });
  if (dialog.DoModal() == framework::ui::IDOK) {
    palette_.NoteEdited();
  } else {
    undo_.Withdraw();
  }
}

void PaletteEditor::CurvesChangedWithoutMark() {
  // Passes no point, so the palette is updated and the strip's mark is cleared, as the marked
  // index may no longer fit the curves.
  CurveChanged(nullptr, kNoCurvePoint);
}

// ---------------------------------------------------------------------------
// Controls

void PaletteEditor::AttachCurves() {
  // The curves lie in one array: 0 to 2 are the red, green and blue of the even set, 3 to 5 those
  // of the odd set. Without stripes the first set is used whatever editingOdd says.
  const int set = (palette_.stripes && palette_.editingOdd) ? 3 : 0;
  group_.Clear();
  std::vector<CurveEditWindow*> peers;
  for (int i = 0; i < 3; ++i) {
    CurveEditWindow* window = curveWindows_[size_t(i)];
    if (!window) continue;
    CurveEdit* curve = &palette_.curves[set + i];
    window->Attach(curve);
    window->SetColour(kCurveColours[i]);
    group_.Append(curve);
    peers.push_back(window);
  }
  // A second pass, because each window needs the complete list of its peers.
  for (CurveEditWindow* window : peers) window->SetGroup(&group_, peers);
}

void PaletteEditor::DetachCurves() {
  group_.Clear();
  for (const auto& window : curveWindows_) {
    if (!window) continue;
    window->SetGroup(nullptr, {});
    window->Attach(nullptr);
  }
}

void PaletteEditor::RefreshControls() {
  if (!GetWindow()) return;
  SetSliderRange(kScrollSlider, 0, kLastPosition);
  SetSliderPosition(kScrollSlider, palette_.scrollPosition);
  SetItemInt(kSpeedEdit, palette_.cycleSpeed);
  SetItemChecked(kCycleColours, palette_.cycling);
  SetItemChecked(kCycleBackwards, palette_.cycleBackwards);
  // Setting the check box does not by itself bring the timer and the enabled states into line, so
  // its handler is called directly.
  OnCycleColours();
  // Undo or a loaded palette may have changed the stripes or the edited set, so the windows are
  // bound again to the set that now applies.
  DetachCurves();
  AttachCurves();
  for (const auto& window : curveWindows_)
    if (window) window->update();
}

void PaletteEditor::OnCycleColours() {
  const bool checked = IsItemChecked(kCycleColours);
  palette_.cycling = checked;
  if (checked) {
    if (!cycleTimer_.isActive()) cycleTimer_.start();
    // The step is pushed before StartCycling, ahead of any rotation of the colours.
    PushUndo("Cycling", false);
    palette_.StartCycling();
  } else if (cycleTimer_.isActive()) {
    cycleTimer_.stop();
    for (const auto& window : curveWindows_)
      if (window) window->update();
    palette_.UpdatePalette(0);
  }
  if (scrollSlider_) scrollSlider_->setEnabled(!checked);
  for (const auto& window : curveWindows_)
    if (window) window->setEnabled(!checked);
}

void PaletteEditor::StopCyclingOnDeactivation() {
  // The order matters: with the timer already stopped, OnCycleColours skips its restoring branch
  // and only clears the flag and enables the slider and curves again.
  cycleTimer_.stop();
  if (!palette_.cycling) return;
  // The timer is gone, so the rotated colours stay as they are.
  SetItemChecked(kCycleColours, false);
  OnCycleColours();
}

void PaletteEditor::OnScrollSlider(int position) {
  PushUndo("Scroll", true);
  // The slider gives an absolute position and the curves need the difference: from 40 to 55 is a
  // shift of 15.
  const int shift = position - palette_.scrollPosition;
  if (shift == 0) return;
  // Shifts both sets, not just the edited one, so that even and odd stripes stay aligned.
  for (CurveEdit& curve : palette_.curves) curve.Shift(shift, true);
  palette_.UpdatePalette(0);
  palette_.scrollPosition = position;
}

void PaletteEditor::OnSpeedStep(int delta) {
  PushUndo("Cycle Speed", true);
  // A negative delta raises the speed: 5 with a delta of -1 becomes 6. At 1 a further step down
  // stays at 1.
  palette_.cycleSpeed = std::clamp(palette_.cycleSpeed - delta, 1, kMaxCycleSpeed);
  SetItemInt(kSpeedEdit, palette_.cycleSpeed);
  SelectItemText(kSpeedEdit);
}

void PaletteEditor::OnSpeedEditDone() {
  // Text without a number is ignored and the current speed is written back below. A typed 0
  // becomes 1. An undo step is pushed only if the speed differs, so merely passing through the
  // field leaves none.
  if (const std::optional<int> typed = ReadDecimal(GetItemText(kSpeedEdit))) {
    const int speed = std::clamp(*typed, 1, kMaxCycleSpeed);
    if (speed != palette_.cycleSpeed) {
      PushUndo("Cycle Speed", true);
      palette_.cycleSpeed = speed;
    }
  }
  SetItemInt(kSpeedEdit, palette_.cycleSpeed);
}

void PaletteEditor::OnNotice(const ViewNotice& notice) {
  if (!GetWindow()) return;
  if (notice.what == Notice::kPaletteRefilled) {
    GetWindow()->update();
  } else if (notice.what == Notice::kPalette && framework::ui::GetDisplayBitsPerPixel() > 8 &&
             strip_) {
    strip_->repaint();
  }
}

void PaletteEditor::MoveScrollSlider(int position) {
  SetSliderPosition(kScrollSlider, position);
}

void PaletteEditor::FocusCycleCheckBox() {
  if (QWidget* box = GetItem(kCycleColours)) box->setFocus();
}

// ---------------------------------------------------------------------------
// Marks and curve notices

void PaletteEditor::CurveChanged(CurveEditWindow*, int where) {
  // The palette comes first, because marking repaints part of the strip from the palette entries.
  palette_.UpdatePalette(0);
  MarkCurvePoint(where);
}

void PaletteEditor::MarkCurvePoint(int where) {
  if (where < 0) {
    ClearColourIndex();
  } else {
    // Position 0 is entry 10 and position 227 is entry 237. The remainder wraps higher positions:
    // 250 gives entry 4.
    ShowColourIndex((where + kFirstCurveEntry) % 256, false);
  }
}

void PaletteEditor::ShowColourIndex(int index, bool fromPalette) {
  if (!GetWindow() || index < 0 || index > 255) return;
  // Queues the old mark's column and paints the new one at once. mark_ must change in between, as
  // paintEvent asks the editor for it and would otherwise draw the old mark again.
  if (mark_ != kNoMark && strip_) strip_->update(strip_->MarkRect(mark_));
  mark_ = index;
  if (strip_) strip_->repaint(strip_->MarkRect(mark_));
  SetItemInt(kIndexText, index);
  int rgb[3];
  if (fromPalette) {
    const framework::PaletteEntry& entry = PaletteEntries[index];
    rgb[0] = entry.red, rgb[1] = entry.green, rgb[2] = entry.blue;
  } else {
    const int set = (palette_.stripes && palette_.editingOdd) ? 3 : 0;
    // Undoes the mapping of MarkCurvePoint. C++ remainders can be negative, so 256 is added: index
    // 4 gives -6 and then 250.
    const int position = ((index - kFirstCurveEntry) % 256 + 256) % 256;
    for (int c = 0; c < 3; ++c) rgb[c] = palette_.curves[set + c].Evaluate(position);
  }
  SetItemTextF(kColourText, "(%d,%d,%d)", rgb[0], rgb[1], rgb[2]);
}

void PaletteEditor::ClearColourIndex() {
  if (!GetWindow()) return;
  if (mark_ != kNoMark && strip_) strip_->update(strip_->MarkRect(mark_));
  // Set before the queued repaint runs, so that paintEvent finds no mark and draws only the
  // colours.
  mark_ = kNoMark;
  SetItemText(kIndexText, "");
  SetItemText(kColourText, "");
}

// ---------------------------------------------------------------------------
// The strip

PaletteStrip::PaletteStrip(QWidget* parent, const PaletteEditor& editor)
    : QWidget(parent), editor_(editor) {
  // Promises Qt that paintEvent covers the whole widget, which is why that method fills the
  // background before anything else.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
}

QRect PaletteStrip::MarkRect(int m) const {
  const int w = width() - 2 * kStripInset;
  const int left = kStripInset;
  // c is the rounded right edge of entry m's cell, and the next line averages it with the left
  // edge. With w = 2280 and m = 10 the edges are 13 and 3, so x is 16 / 2 - 1 = 7. The limit c - 2
  // keeps the pair from passing the right edge when a narrow strip leaves the cell no width.
  // Indices outside the curve entries give columns beyond the colours.
  const int c = left + ((m - 9) * w + kCurvePositions / 2) / kCurvePositions;
  const int x =
      std::min((c + ((m - 10) * w + kCurvePositions / 2) / kCurvePositions + left) / 2 - 1, c - 2);
  return QRect(x, 0, 2, height());
}

void PaletteStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const int w = width() - 2 * kStripInset;
  if (w <= 0) return;
  for (int p = 0; p < kCurvePositions; ++p) {
    const framework::PaletteEntry& entry = PaletteEntries[kFirstCurveEntry + p];
    // Each cell ends where the next begins, so rounding leaves no gaps. With w = 300, p = 2 covers
    // one pixel from 5 and p = 3 covers two from 6; below 228 some cells have no width.
    const int x0 = kStripInset + p * w / kCurvePositions;
    const int x1 = kStripInset + (p + 1) * w / kCurvePositions;
    painter.fillRect(x0, 0, x1 - x0, height(), QColor(entry.red, entry.green, entry.blue));
  }
  const int m = editor_.Mark();
  if (m == PaletteEditor::kNoMark) return;
  const QRect mark = MarkRect(m);
  // One black and one white column, so that the mark stands out on dark and light colours alike.
  // Together they fill MarkRect, the area the editor repaints when the mark moves.
  painter.fillRect(mark.x(), 0, 1, height(), Qt::black);
  painter.fillRect(mark.x() + 1, 0, 1, height(), Qt::white);
}

}  // namespace app::tools

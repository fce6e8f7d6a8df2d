/*
 * Runs dialogs as controllers whose Qt window exists only for one showing. DoModal and Create both
 * use BuildWindow, which makes the window, lets the derived class fill it, connects the shortcuts
 * and calls OnInitDialog. Every close ends in WindowClosing, which calls OnDestroy and cuts the
 * links between window and controller. In between, resizes reach OnSize, which turns the change of
 * client size into dx and dy and moves or stretches the controls listed in layout. Handlers may
 * close the dialog at many points, so window_ is tested again after calls that can run them.
 */
#include "framework/ui/VarlowDialog.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <algorithm>

#include "framework/ui/QtWindowGeometry.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/WaitCursor.h"
#include "platform/AsciiCase.h"

namespace framework::ui {

// OnInitDialog takes the first null slot and OnDestroy clears it. When all slots are taken a
// dialog still opens, but is not listed.
std::array<VarlowDialog*, kOpenDialogTableSize> OpenDialogTable{};
const DialogHelpEntry* DialogHelpTable = nullptr;
void (*DialogHelpCallback)(const char* topic) = nullptr;

namespace {

// Only the pointer is stored, so a string given to SetDialogPlaceProgram must stay valid for as
// long as it is set.
const char* placeProgram = kProgramKey;

constexpr size_t kCaptionLength = 100;
constexpr size_t kCaptionWithTitleLength = 309;

// Rounds halves up for values from 0: 7 units at a character width of 6 give (42 + 2) / 4 = 11.
// The product is 64-bit so that it cannot overflow.
int MulDivRounded(int value, int numerator, int denominator) {
  return int((int64_t(value) * numerator + denominator / 2) / denominator);
}

}  // namespace

void ShowDialogHelp(const char* name, QWidget* owner) {
  if (!name || !DialogHelpTable) return;
  // An entry with a null name ends the table. The first match ends the search even without a
  // callback, and then nothing is shown.
  for (const DialogHelpEntry* entry = DialogHelpTable; entry->name; ++entry) {
    if (platform::EqualsIgnoreAsciiCase(entry->name, name)) {
      if (DialogHelpCallback) DialogHelpCallback(entry->topic);
      return;
    }
  }
  ShowMessage("No help available.", MessageIcon::kInformation, owner);
}

void SetDialogPlaceProgram(const char* program) {
  placeProgram = program ? program : kProgramKey;
}

const char* DialogPlaceProgram() {
  return placeProgram;
}

// The window of one showing of a dialog: hands what happens to it to its
// controller, which outlives it.
class VarlowDialogWindow : public QDialog {
 public:
  VarlowDialogWindow(VarlowDialog* owner, QWidget* parent) : QDialog(parent), owner_(owner) {}
  ~VarlowDialogWindow() override {
    if (owner_) owner_->WindowClosing();
  }

  // Does not call QDialog's version, which would close the window: the controller decides, and a
  // modal dialog closes through done(), which does not come back here.
  void accept() override {
    if (owner_) owner_->OnOK();
  }
  void reject() override {
    if (owner_) owner_->OnCancel();
  }

  // Null once WindowClosing has run, so events that arrive before the deferred deletion reach no
  // controller.
  VarlowDialog* owner_;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Type(UWM_BOUND_VALUE_CHANGED)) {
      if (owner_)
        owner_->OnBoundValueChanged(static_cast<BoundValueChangedEvent*>(event)->ControlId());
      return true;
    }
    return QDialog::event(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    if (owner_)
      owner_->OnSize(isMaximized() ? SizeType::kMaximised : SizeType::kRestored,
                     event->size().width(), event->size().height());
  }
  void changeEvent(QEvent* event) override {
    QDialog::changeEvent(event);
    if (owner_ && event->type() == QEvent::WindowStateChange && isMinimized())
      owner_->OnSize(SizeType::kMinimised, 0, 0);
  }
  void closeEvent(QCloseEvent* event) override {
    // The title bar's close button is Cancel, as in every dialog.
    event->ignore();
    if (owner_) owner_->OnCancel();
  }
};

VarlowDialog::VarlowDialog(int templateId, QWidget* parent)
    : templateId(templateId), parent_(parent) {}

// The derived part is already gone here, so WindowClosing reaches this class's OnDestroy and no
// override. A derived class that needs its own must destroy the window in its own destructor, as
// SingleMeter does.
VarlowDialog::~VarlowDialog() {
  if (!window_) return;
  QDialog* window = window_;
  WindowClosing();
  delete window;
}

// A horizontal unit is a quarter of the average character width, a vertical one an eighth of the
// font height. With 6 and 16 pixels, a control of 50 by 14 units becomes 75 by 28.
QRect DialogUnitsToPixels(const QFontMetrics& metrics, int x, int y, int width, int height) {
  const auto across = [&](int units) {
    return MulDivRounded(units, metrics.averageCharWidth(), 4);
  };
  const auto down = [&](int units) { return MulDivRounded(units, metrics.height(), 8); };
  return {across(x), down(y), across(width), down(height)};
}

// Measures in the parent's font, so a control with a font of its own still lines up with the
// others. Id 0 marks a control that is never looked up, such as a fixed label.
void VarlowDialog::Place(QWidget* control, int id, const QRect& units) {
  const QWidget* window = control->parentWidget() ? control->parentWidget() : control;
  control->setGeometry(DialogUnitsToPixels(QFontMetrics(window->font()), units.x(), units.y(),
                                           units.width(), units.height()));
  if (id == 0) return;
  // Found by its number, as tests and scripts look for a dialog's controls.
  control->setObjectName(QString::number(id));
  RegisterItem(id, control);
}

QWidget* VarlowDialog::GetWindowHandle() const {
  return window_.data();
}

// window_ is set before CreateContent so that the content can already use it. Accelerators and the
// Help button are looked at after CreateContent, which may add them. OnInitDialog comes last and
// may close the dialog, so success is judged by window_.
bool VarlowDialog::BuildWindow() {
  auto* window = new VarlowDialogWindow(this, parent_);
  window_ = window;
  CreateContent(window);
  const QSize units = GetTemplateSize();
  if (units.isEmpty()) {
    window->adjustSize();
  } else {
    const QFontMetrics metrics(window->font());
    window->resize(MulDivRounded(units.width(), metrics.averageCharWidth(), 4),
                   MulDivRounded(units.height(), metrics.height(), 8));
  }
  for (const DialogAccelerator& accelerator : accelerators) {
    auto* shortcut = new QShortcut(accelerator.keys, window);
    const int command = accelerator.commandId;
    QObject::connect(shortcut, &QShortcut::activated, window,
                     [this, command] { OnCommand(command); });
  }
  // F1 asks a window with a Help button for the page the button shows.
  const QKeySequence helpKey(Qt::Key_F1);
  const bool helpKeyTaken =
      std::any_of(accelerators.begin(), accelerators.end(),
                  [&](const DialogAccelerator& a) { return a.keys == helpKey; });
  // Two shortcuts for one key in the same window are ambiguous to Qt and neither would be
  // activated, so an accelerator on F1 goes first.
  if (GetItem(kHelpCommand) && !helpKeyTaken) {
    QObject::connect(new QShortcut(helpKey, window), &QShortcut::activated, window,
                     [this] { OnCommand(kHelpCommand); });
  }
  OnInitDialog();
  return window_ != nullptr;
}

// Gives -1 when the dialog is already open or closes while it is being built, otherwise the result
// passed to done().
int VarlowDialog::DoModal() {
  if (window_) return -1;
  if (!BuildWindow()) return -1;
  QPointer<QDialog> window = window_;
  inModalLoop_ = true;
  const NormalCursor arrow;
  const int result = window->exec();
  inModalLoop_ = false;
  // A handler may have destroyed the window during exec(), or even opened a new one; only the
  // window this call ran is destroyed.
  if (window && window_ == window) DestroyWindow();
  return result;
}

bool VarlowDialog::Create() {
  if (window_) {
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
  }
  if (!BuildWindow()) return false;
  window_->show();
  return true;
}

void VarlowDialog::DestroyWindow() {
  if (!window_) return;
  QPointer<QDialog> window = window_;
  // Must come before WindowClosing, which forgets the items and stops the window from reporting to
  // the controller.
  CommitFocusedEdit();
  // What the last edit announced may have closed the window already.
  if (!window || window_ != window) return;
  WindowClosing();
  // An owned window that goes while active hands the activation back to its
  // owner, so that the keys reach what the user was working in; the window
  // system need not do it.
  const bool wasActive = window->isActiveWindow();
  QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  window->hide();
  if (wasActive && owner && owner->isVisible() && owner->isEnabled()) owner->activateWindow();
  // Later: this may run inside a signal of one of the window's controls.
  window->deleteLater();
}

// OnDestroy goes first because it still needs window_ to save the position. Clearing owner_ keeps
// the window's destructor from calling back, and the test at the top makes a second call harmless.
void VarlowDialog::WindowClosing() {
  if (!window_) return;
  OnDestroy();
  ForgetItems();
  if (auto* window = dynamic_cast<VarlowDialogWindow*>(window_.data())) window->owner_ = nullptr;
  window_ = nullptr;
}

void VarlowDialog::EndDialog(int result) {
  if (!window_) return;
  // In a modal loop, done() makes exec() return and DoModal destroys the window. Otherwise, also
  // when OnInitDialog ends the dialog before exec(), no one waits for the result, so it is dropped
  // and the window goes at once.
  if (modeless || !inModalLoop_) {
    DestroyWindow();
    return;
  }
  CommitFocusedEdit();
  if (window_) window_->done(result);
}

void VarlowDialog::OnOK() {
  EndDialog(IDOK);
}

void VarlowDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void VarlowDialog::OnCommand(int id) {
  switch (id) {
    case IDOK:
      OnOK();
      break;
    case IDCANCEL:
      OnCancel();
      break;
    case kHelpCommand:
      OnHelpCommand();
      break;
    default:
      break;
  }
}

bool VarlowDialog::OnInitDialog() {
  QDialog* window = window_;
  if (!window) return false;
  const auto freeEntry = std::find(OpenDialogTable.begin(), OpenDialogTable.end(), nullptr);
  if (freeEntry != OpenDialogTable.end()) *freeEntry = this;

  // Order matters from here: the size limits are computed from the initial frame size, and the
  // client size must be known before the position is restored, so that OnSize can measure a
  // restored size against it.
  initialWidth = window->frameGeometry().width();
  initialHeight = window->frameGeometry().height();
  clientWidth = window->width();
  clientHeight = window->height();
  // A dialog its content made resizable may grow and shrink within limits;
  // a fixed one stays as it is.
  if (window->minimumSize() != window->maximumSize()) {
    window->setMinimumSize(MinimumClientSize());
    window->setMaximumSize(MaximumClientSize());
  }

  if (const char* name = GetPositionName())
    RestoreWindowPosition(window, name, GetInitialWidthScale(), GetInitialHeightScale(),
                          placeProgram);

  // Kept without the owner's title, so that UpdateCaption can run repeatedly without appending it
  // twice.
  caption = CutText(GetWindowText(window), kCaptionLength);
  UpdateCaption();
  UpdateAllControls();
  return true;
}

void VarlowDialog::OnDestroy() {
  const auto entry = std::find(OpenDialogTable.begin(), OpenDialogTable.end(), this);
  if (entry != OpenDialogTable.end()) *entry = nullptr;
  if (const char* name = GetPositionName(); name && window_)
    SaveWindowPosition(window_, name, placeProgram);
  RemoveHandlers();
  // Zero means "not known": the client size limits come back invalid, and OnSize takes the next
  // size as a new starting point.
  initialWidth = initialHeight = clientWidth = clientHeight = 0;
  sizeChanged = false;
}

// The title in bold plus five bar heights for the rest of the bar: 120 pixels of text and a bar of
// 24 give 240.
int TitleBarWidthFor(const QWidget& window) {
  QFont bold = window.font();
  bold.setBold(true);
  const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + 5 * bar;
}

void VarlowDialog::WidenToShowTitle() {
  QDialog* window = window_;
  if (!window) return;
  const int wanted = TitleBarWidthFor(*window);
  if (window->width() >= wanted) return;
  // The limits are widened first, as Qt would hold the resize to the old maximum.
  window->setMaximumWidth(std::max(window->maximumWidth(), wanted));
  window->setMinimumWidth(std::max(window->minimumWidth(), wanted));
  window->resize(wanted, window->height());
}

QSize VarlowDialog::MinimumClientSize() const {
  if (!window_ || initialWidth == 0) return {};
  const QSize frame = window_->frameGeometry().size() - window_->size();
  const QSize smallest = window_->minimumSizeHint().expandedTo(QSize(0, 0));
  // A negative extra makes the initial size the minimum; from 0 up it is added to what the content
  // needs. Initial sizes include the frame, so it is taken off: 240 with a frame of 8 leaves 232.
  const int width =
      GetMinExtraWidth() < 0 ? initialWidth - frame.width() : smallest.width() + GetMinExtraWidth();
  const int height = GetMinExtraHeight() < 0 ? initialHeight - frame.height()
                                             : smallest.height() + GetMinExtraHeight();
  return {std::max(width, 0), std::max(height, 0)};
}

QSize VarlowDialog::MaximumClientSize() const {
  if (!window_ || initialWidth == 0) return {};
  const QSize frame = window_->frameGeometry().size() - window_->size();
  const auto limit = [](int initial, int extra, int frameSize) {
    // Summed in 64 bits, so that a very large extra ends at Qt's widget limit and does not
    // overflow. An extra of 0 or less holds the window at its initial size.
    const int64_t size = int64_t(initial) + std::max(extra, 0) - frameSize;
    return int(std::clamp<int64_t>(size, 0, QWIDGETSIZE_MAX));
  };
  return {limit(initialWidth, GetMaxExtraWidth(), frame.width()),
          limit(initialHeight, GetMaxExtraHeight(), frame.height())};
}

void VarlowDialog::OnSize(SizeType type, int cx, int cy) {
  if (type == SizeType::kMinimised) {
    // The controls stay put while the window is minimised, so the next size is only recorded:
    // restoring to the old size moves nothing.
    clientWidth = 0;
    sizeChanged = false;
    return;
  }
  if (clientWidth != 0) {
    // Changes are relative to the last size, not the initial one: going from 300 to 340 gives dx =
    // 40, and the next call starts at 340.
    dx = cx - clientWidth;
    dy = cy - clientHeight;
    sizeChanged = dx != 0 || dy != 0;
  }
  clientWidth = cx;
  clientHeight = cy;
  if (!layout.empty()) ApplyLayout(layout.data(), layout.size());
}

// Mode 0 moves a control with the edge, 1 stretches it, and other values leave that axis alone.
// With dx = 40, {id, 1, 2} becomes 40 wider and {id, 0, 2} moves 40 to the right.
bool VarlowDialog::ApplyLayout(const DialogLayoutEntry* entries, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    MoveControl(entries[i].controlId, entries[i].xMode == 0, entries[i].yMode == 0);
    StretchControl(entries[i].controlId, entries[i].xMode == 1, entries[i].yMode == 1);
  }
  return sizeChanged;
}

// False means no size change or no such control; true also covers a change that does not touch the
// axes asked for.
bool VarlowDialog::MoveControl(int id, bool inX, bool inY) {
  if (!sizeChanged) return false;
  if (!((inX && dx != 0) || (inY && dy != 0))) return true;
  QWidget* control = GetItem(id);
  if (!control) return false;
  control->move(control->x() + (inX ? dx : 0), control->y() + (inY ? dy : 0));
  return true;
}

bool VarlowDialog::StretchControl(int id, bool inX, bool inY) {
  if (!sizeChanged) return false;
  if (!((inX && dx != 0) || (inY && dy != 0))) return true;
  QWidget* control = GetItem(id);
  if (!control) return false;
  control->resize(std::max(0, control->width() + (inX ? dx : 0)),
                  std::max(0, control->height() + (inY ? dy : 0)));
  return true;
}

void VarlowDialog::UpdateCaption() {
  if (!window_ || !AppendOwnerTitle() || !attachedView) return;
  std::string text = caption;
  // The view's frame: its MDI child window, or the top-level window it
  // sits in.
  const QWidget* frame = nullptr;
  for (const QWidget* widget = attachedView->parentWidget(); widget;
       widget = widget->parentWidget()) {
    if (qobject_cast<const QMdiSubWindow*>(widget) || widget->isWindow()) {
      frame = widget;
      break;
    }
  }
  if (frame) text += " - " + GetWindowText(frame);
  SetWindowTextIfChanged(window_, CutText(text, kCaptionWithTitleLength));
}

int ScrollPosition(ScrollCode code, int position, int thumbPosition, int min, int max) {
  // A page is a tenth of the range, rounded up: for 0 to 95 it is 104 / 10 = 10. From 90, a page
  // right wants 100 and is held at 95.
  const int64_t page = (int64_t(max) - min + 9) / 10;
  int64_t wanted = position;
  switch (code) {
    case ScrollCode::kLineLeft:
      wanted = int64_t(position) - 1;
      break;
    case ScrollCode::kLineRight:
      wanted = int64_t(position) + 1;
      break;
    case ScrollCode::kPageLeft:
      wanted = position - page;
      break;
    case ScrollCode::kPageRight:
      wanted = position + page;
      break;
    case ScrollCode::kThumbPosition:
    case ScrollCode::kThumbTrack:
      wanted = thumbPosition;
      break;
    case ScrollCode::kLeftmost:
      wanted = min;
      break;
    case ScrollCode::kRightmost:
      wanted = max;
      break;
    case ScrollCode::kEndScroll:
      break;
  }
  // Taking the larger of min and max keeps the bounds in order; a reversed range gives min.
  return int(std::clamp<int64_t>(wanted, min, std::max(min, max)));
}

bool VarlowDialog::HandleHScroll(ScrollCode code, int thumbPosition, QScrollBar* bar) {
  if (!bar) return false;
  // The bar's value is still the one before the user's action.
  const int position =
      ScrollPosition(code, bar->value(), thumbPosition, bar->minimum(), bar->maximum());
  if (position == bar->value()) {
    // Even without a change the slider must go back, as Qt may have moved it by a step of its own.
    bar->setSliderPosition(position);
    return false;
  }
  // After an action Qt takes the value from the slider position, so the position must hold the
  // result too.
  bar->setSliderPosition(position);
  bar->setValue(position);
  return true;
}

void VarlowDialog::OnScrollAction(int, QScrollBar* bar, int action) {
  ScrollCode code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      code = ScrollCode::kLineLeft;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      code = ScrollCode::kLineRight;
      break;
    case QAbstractSlider::SliderPageStepSub:
      code = ScrollCode::kPageLeft;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      code = ScrollCode::kPageRight;
      break;
    case QAbstractSlider::SliderToMinimum:
      code = ScrollCode::kLeftmost;
      break;
    case QAbstractSlider::SliderToMaximum:
      code = ScrollCode::kRightmost;
      break;
    case QAbstractSlider::SliderMove:
      code = ScrollCode::kThumbTrack;
      break;
    // Qt's own slider actions are not negative, so this value cannot clash with one.
    case -1:
      code = ScrollCode::kThumbPosition;
      break;
    default:
      return;
  }
  // The slider position is where Qt wants to go; ScrollPosition uses it only for the two thumb
  // codes.
  OnHScroll(code, bar->sliderPosition(), bar);
}

void VarlowDialog::OnHelp() {
  // The position name doubles as the key of the help table; a dialog without one shows nothing.
  ShowDialogHelp(GetPositionName(), window_);
}

}  // namespace framework::ui

/*
 * Keeps Qt widgets under integer ids and turns their signals and focus losses into ControlEvents,
 * which Notify hands to DispatchToHandlers; a click goes on to OnCommand afterwards. The accessors
 * by id look the widget up through GetItem and do nothing, or return an empty result, when the id
 * is unknown or the widget is of another kind. Connections made at registration hang on a context
 * object per id, so deleting that object silences the control. The free functions below work on
 * widgets directly: text, enabling, reading numbers, and binding program variables, whose
 * connections belong to the widget instead.
 */
#include "framework/ui/WidgetDialogProcessor.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextDocument>
#include <algorithm>
#include <functional>

#include "framework/ui/UpDownArrows.h"

namespace framework::ui {

namespace {

// Window texts are compared over this many characters.
constexpr int kCompareLength = 1999;

// Hears focus loss of the registered edits.
class FocusOutFilter : public QObject {
 public:
  explicit FocusOutFilter(std::function<void(QObject*)> onFocusOut)
      : onFocusOut_(std::move(onFocusOut)) {}
  // Runs before the edit handles the event itself; returning false lets the edit go on and process
  // its focus loss normally.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) onFocusOut_(watched);
    return false;
  }

 private:
  std::function<void(QObject*)> onFocusOut_;
};

QString ToQt(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string FromQt(const QString& text) {
  return text.toUtf8().toStdString();
}

// The control must not be null, since the last case dereferences it. SetText goes through the same
// kinds, so a new kind of control has to be added to both.
QString CurrentText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* text = qobject_cast<const QPlainTextEdit*>(control)) return text->toPlainText();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return control->windowTitle();
}

void SetText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    // QLineEdit::setText also clears the modified flag, so text set here does not count as typed
    // in CommitFocusedEdit.
    edit->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->setPlainText(text);
    plain->document()->setModified(false);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // A box that is not editable shows one of its items, so its text is left alone here and
    // changes only through the selection.
    if (combo->isEditable()) combo->setEditText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else {
    control->setWindowTitle(text);
  }
}

// A widget hidden in a visible parent is refused, but one whose parent is hidden too is accepted,
// so that focus can be moved before the window is shown.
bool CanTakeTabFocus(const QWidget* widget) {
  return widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
         (widget->isVisible() || (widget->parentWidget() && !widget->parentWidget()->isVisible()));
}

}  // namespace

WidgetDialogProcessor::WidgetDialogProcessor() : context_(std::make_unique<QObject>()) {}

WidgetDialogProcessor::~WidgetDialogProcessor() = default;

// A null control is ignored and leaves an earlier registration of the id in place.
void WidgetDialogProcessor::RegisterItem(int id, QWidget* control) {
  if (!control) return;
  items_.insert(id, control);
  // One context per id, so that a control registered again in place of
  // another leaves the old one reporting nothing under its id.
  delete itemContexts_.take(id);
  auto* context = new QObject(context_.get());
  itemContexts_.insert(id, context);
  // The first matching kind decides what is connected. A control of no listed kind, such as a
  // label or a vertical scroll bar, is still found by its id but reports nothing.
  if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)) {
    auto* filter = new FocusOutFilter([this, id](QObject* watched) {
      // Read: from now on only new typing counts as the user's.
      if (auto* line = qobject_cast<QLineEdit*>(watched)) line->setModified(false);
      if (auto* plain = qobject_cast<QPlainTextEdit*>(watched))
        plain->document()->setModified(false);
      // The flags are cleared by now, so a later CommitFocusedEdit does not report the same typing
      // a second time.
      Notify({id, ControlNotification::kFocusOut, 0});
    });
    // The context owns the filter; Qt drops a destroyed filter object from the widget it watched.
    filter->setParent(context);
    control->installEventFilter(filter);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    // Qt emits clicked for a click but not for setChecked, so SetItemChecked and CheckRadioButton
    // reach neither the handlers nor OnCommand.
    QObject::connect(button, &QAbstractButton::clicked, context, [this, id] {
      Notify({id, ControlNotification::kClicked, 0});
      OnCommand(id);
    });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // Qt emits activated only for the user's choice, even when the same item is picked again;
    // SetComboSelection does not cause it.
    QObject::connect(combo, &QComboBox::activated, context, [this, id](int index) {
      Notify({id, ControlNotification::kActivated, index});
    });
  } else if (auto* bar = qobject_cast<QScrollBar*>(control);
             bar && bar->orientation() == Qt::Horizontal) {
    // When actionTriggered arrives, sliderPosition() already holds the new place while value()
    // still holds the old one, so OnScrollAction has to read the former.
    QObject::connect(bar, &QScrollBar::actionTriggered, context,
                     [this, id, bar](int action) { OnScrollAction(id, bar, action); });
    QObject::connect(bar, &QScrollBar::sliderReleased, context,
                     [this, id, bar] { OnScrollAction(id, bar, -1); });
  } else if (auto* slider = qobject_cast<QSlider*>(control)) {
    // The program's own changes are made with the signals blocked, so
    // every change reported here is the user's.
    QObject::connect(slider, &QSlider::valueChanged, context, [this, id](int position) {
      Notify({id, ControlNotification::kSlid, position});
    });
  } else if (auto* arrows = qobject_cast<UpDownArrows*>(control)) {
    QObject::connect(arrows, &UpDownArrows::stepped, context, [this, id](int delta) {
      Notify({id, ControlNotification::kStepped, delta});
    });
  }
}

// Null for an unknown id and also for a widget destroyed since, because the QPointer clears
// itself.
QWidget* WidgetDialogProcessor::GetItem(int id) const {
  return items_.value(id).data();
}

void WidgetDialogProcessor::ForgetItems() {
  items_.clear();
  // These are raw pointers to children of context_. They go together with it, or a later
  // RegisterItem would delete an object already destroyed.
  itemContexts_.clear();
  // Dropping the context drops every connection and filter it parents.
  context_ = std::make_unique<QObject>();
}

void WidgetDialogProcessor::CommitFocusedEdit() {
  // focusWidget() is the child the window remembers as focused, so this works even when the window
  // is not the active one.
  const QWidget* window = GetWindowHandle();
  const QWidget* focus = window ? window->focusWidget() : nullptr;
  // Only what the user typed: an edit the program filled since must not
  // overwrite a value the program has changed in the meantime.
  const auto* line = qobject_cast<const QLineEdit*>(focus);
  const auto* plain = qobject_cast<const QPlainTextEdit*>(focus);
  if (!(line && line->isModified()) && !(plain && plain->document()->isModified())) return;
  // Looks the id up by widget. An edit that has the focus but was not registered reports nothing.
  for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
    if (it.value().data() == focus) {
      Notify({it.key(), ControlNotification::kFocusOut, 0});
      return;
    }
  }
}

void WidgetDialogProcessor::SendBoundValueChanged(int controlId) {
  QWidget* window = GetWindowHandle();
  if (!window) return;
  // sendEvent returns after the window has handled the event and does not take ownership, so the
  // event can live on the stack.
  BoundValueChangedEvent event(controlId);
  QCoreApplication::sendEvent(window, &event);
}

void WidgetDialogProcessor::Notify(const ControlEvent& event) {
  DispatchToHandlers(event);
}

bool WidgetDialogProcessor::HasItem(int id) const {
  return GetItem(id) != nullptr;
}

// An empty result means either an empty text or no such control; HasItem tells the two apart.
std::string WidgetDialogProcessor::GetItemText(int id) const {
  const QWidget* control = GetItem(id);
  return control ? GetWindowText(control) : std::string();
}

bool WidgetDialogProcessor::SetItemTextIfChanged(int id, const std::string& text) {
  QWidget* control = GetItem(id);
  return control && SetWindowTextIfChanged(control, text);
}

void WidgetDialogProcessor::SelectItemText(int id) {
  if (auto* edit = qobject_cast<QLineEdit*>(GetItem(id))) edit->selectAll();
}

bool WidgetDialogProcessor::IsItemChecked(int id) const {
  const auto* button = qobject_cast<const QAbstractButton*>(GetItem(id));
  return button && button->isChecked();
}

// setChecked emits toggled, so a variable bound with BindCheckBox still follows a change made
// here.
void WidgetDialogProcessor::SetItemChecked(int id, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(GetItem(id))) button->setChecked(checked);
}

void WidgetDialogProcessor::SetSliderRange(int id, int min, int max) {
  if (auto* slider = qobject_cast<QSlider*>(GetItem(id))) {
    // Narrowing the range can move the value: a thumb at 80 goes to 50 under 0..50. Blocking keeps
    // that from being reported as kSlid.
    const QSignalBlocker quiet(slider);
    slider->setRange(min, max);
  }
}

void WidgetDialogProcessor::SetSliderPosition(int id, int position) {
  if (auto* slider = qobject_cast<QSlider*>(GetItem(id))) {
    const QSignalBlocker quiet(slider);
    // Qt clamps the value to the current range, so SetSliderRange has to come first when both
    // change.
    slider->setValue(position);
  }
}

int WidgetDialogProcessor::GetSliderPosition(int id) const {
  const auto* slider = qobject_cast<const QSlider*>(GetItem(id));
  return slider ? slider->value() : 0;
}

void WidgetDialogProcessor::ClearComboItems(int id) {
  if (auto* combo = qobject_cast<QComboBox*>(GetItem(id))) combo->clear();
}

void WidgetDialogProcessor::AddComboItem(int id, const std::string& text, int data) {
  if (auto* combo = qobject_cast<QComboBox*>(GetItem(id))) combo->addItem(ToQt(text), data);
}

void WidgetDialogProcessor::SetComboSelection(int id, int index) {
  // Emits currentIndexChanged but not activated: the handlers hear nothing, while a variable bound
  // with BindComboBox follows.
  if (auto* combo = qobject_cast<QComboBox*>(GetItem(id))) combo->setCurrentIndex(index);
}

std::optional<int> WidgetDialogProcessor::ComboItemData(int id, int index) const {
  const auto* combo = qobject_cast<const QComboBox*>(GetItem(id));
  if (!combo || index < 0 || index >= combo->count()) return std::nullopt;
  bool ok = false;
  const int data = combo->itemData(index).toInt(&ok);
  // An item added without data, as BindComboBox does, holds an invalid QVariant; the conversion
  // fails and gives nullopt rather than a misleading 0.
  return ok ? std::optional<int>(data) : std::nullopt;
}

// Gives the control ids of the button group from firstId on, at most kMaxRadioGroup of them.
// Members that were not registered are left out, and buttons numbered before firstId are skipped.
std::vector<int> WidgetDialogProcessor::RadioGroupFrom(int firstId) const {
  auto* first = qobject_cast<QAbstractButton*>(GetItem(firstId));
  if (!first) return {};
  QButtonGroup* group = first->group();
  if (!group) return {firstId};
  // The group's buttons by their number in the group, from the first on.
  std::vector<std::pair<int, int>> members;  // (number in the group, control id)
  // items_ is a hash without useful order, hence the sort by group number afterwards. That relies
  // on numbers given explicitly to the group: Qt's automatic ones start at -2 and count down,
  // which would reverse the buttons.
  for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
    auto* button = qobject_cast<QAbstractButton*>(it.value().data());
    if (button && button->group() == group) members.emplace_back(group->id(button), it.key());
  }
  std::sort(members.begin(), members.end());
  std::vector<int> ids;
  bool started = false;
  for (const auto& [number, id] : members) {
    // With members (0, 101), (1, 102), (2, 103) and firstId 102, collecting starts at the second
    // pair and returns 102, 103.
    started = started || id == firstId;
    if (started && ids.size() < size_t(kMaxRadioGroup)) ids.push_back(id);
  }
  return ids;
}

void WidgetDialogProcessor::CheckRadioButton(int id) {
  if (auto* button = qobject_cast<QAbstractButton*>(GetItem(id))) button->setChecked(true);
}

std::string GetWindowText(const QWidget* control) {
  return control ? FromQt(CurrentText(control)) : std::string();
}

bool SetWindowTextIfChanged(QWidget* control, const std::string& text) {
  if (!control) return false;
  const QString wanted = ToQt(text);
  // Only the shown text is cut, so a wanted text longer than kCompareLength does not match and is
  // set again. Leaving an equal text alone keeps the cursor and selection of an edit.
  if (CurrentText(control).left(kCompareLength) == wanted) return false;
  SetText(control, wanted);
  // At once, so that a value shows even while the caller keeps working.
  control->repaint();
  return true;
}

void EnableControl(QWidget* control, bool enable) {
  if (!control) return;
  QWidget* focus = control->window() ? control->window()->focusWidget() : nullptr;
  // The focus has to move while the control is still enabled, so that the place it goes to is
  // chosen here. A focused child counts as well, since disabling a parent disables its children.
  if (!enable && focus && (focus == control || control->isAncestorOf(focus))) {
    // The next control in tab order, wrapping round, that is not inside the
    // one going grey.
    for (QWidget* next = control->nextInFocusChain(); next && next != control;
         next = next->nextInFocusChain()) {
      if (control->isAncestorOf(next) || next->window() != control->window()) continue;
      // The window itself is a link in Qt's focus chain and is no place to put the focus.
      if (next == control->window()) continue;
      if (CanTakeTabFocus(next)) {
        // If the loop comes back round to the control without a candidate, no focus is set here
        // and the control is disabled all the same.
        next->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
  control->setEnabled(enable);
}

double ReadEditDouble(const QWidget* edit, double min, double max) {
  return ParseEditDouble(GetWindowText(edit), min, max);
}

int ReadEditIntClamped(QWidget* edit, int min, int max) {
  const int value = ParseEditIntClamped(GetWindowText(edit), min, max);
  // With a range of 1..10, an edit holding 25 returns 10 and then shows 10. An edit already
  // showing the result is not touched.
  SetWindowTextIfChanged(edit, IntText(value));
  return value;
}

namespace {

constexpr const char* kBoundProperty = "kelvaneBoundVariable";

// True only the first time for a widget. The mark is a property of the widget itself, so it
// outlasts ForgetItems and a new registration, just as the bound connection does.
bool MarkBound(QWidget* control) {
  if (!control || control->property(kBoundProperty).toBool()) return false;
  control->setProperty(kBoundProperty, true);
  return true;
}

}  // namespace

void BindComboBox(WidgetDialogProcessor& dialog, int id, const char* const* strings, int* value) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetItem(id));
  if (!combo || !value) return;
  {
    // Refilling a bound box must not let the passing empty state reach the
    // variable.
    const QSignalBlocker quiet(combo);
    combo->clear();
    // The list ends at its first null pointer; a null list leaves the box empty.
    for (int n = 0; strings && strings[n]; ++n) combo->addItem(QString::fromUtf8(strings[n]));
    // A value outside the list selects nothing: 5 with three items gives index -1, and *value
    // stays 5 because the signals are blocked.
    combo->setCurrentIndex(*value >= 0 && *value < combo->count() ? *value : -1);
  }
  // A repeated call refills the list and selects again, but adds no second connection; the
  // variable of the first call stays the bound one.
  if (!MarkBound(combo)) return;
  // The combo box is the context here, not an id's context, so ForgetItems leaves the binding
  // working until the widget is destroyed.
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [value](int index) {
    if (index >= 0) *value = index;
  });
}

void BindCheckBox(WidgetDialogProcessor& dialog, int id, bool* value) {
  auto* box = qobject_cast<QAbstractButton*>(dialog.GetItem(id));
  if (!box || !value) return;
  // Unlike BindComboBox, the box decides at first: its present state is copied into *value, so it
  // must be set before binding.
  if (!MarkBound(box)) return;
  *value = box->isChecked();
  QObject::connect(box, &QAbstractButton::toggled, box,
                   [value](bool checked) { *value = checked; });
}

}  // namespace framework::ui

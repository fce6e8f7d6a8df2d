/*
 * Runs dialog controllers through real Qt windows. A controller outlives its windows: Create
 * builds a QDialog through CreateContent and OnInitDialog, handlers tie controls to members by
 * item id, and DestroyWindow drops the window and saves its place under the position name, after
 * which Create may be called again. The tests act as the user by clicks, keys and sent events,
 * then compare the bound members, the recorded ids and the stored settings. The open dialog table
 * and the help hooks are globals shared by the tests, so a test that replaces them puts them back,
 * and FinishDeletions clears the old windows away.
 */
#include "framework/ui/VarlowDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ScriptedUserMessages.h"
#include "TestSettingsStore.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/MeterDisplay.h"
#include "framework/ui/UpDownArrows.h"

namespace framework::ui {
namespace {

// kRadio is the first of three consecutive ids: the radio buttons are registered as 1010, 1011 and
// 1012.
constexpr int kEdit = 1001, kSpin = 1002, kCheck = 1003, kCombo = 1004, kRadio = 1010;
// The null ends the list. Choices and mask bits count positions in this array.
const char* const kStrings[] = {"a", "b", "c", nullptr};

// A dialog with one control of every kind, bound to its members.
class TestDialog : public VarlowDialog {
 public:
  explicit TestDialog(const char* name = "TestDialog", QWidget* parent = nullptr)
      : VarlowDialog(100, parent), name_(name) {}
  const char* GetPositionName() const override { return name_; }
  // Handlers belong to one showing: the four are added anew each time, and HandlerCount is back at
  // 0 after DestroyWindow. Edit and spin name each other as linked, so a step on the arrows also
  // rewrites the text of the edit.
  bool OnInitDialog() override {
    ++inits;
    MessageHandlers* edit = AddHandler(new EditBoxHandler<int>(&number, 3, 7200), kEdit);
    MessageHandlers* spin = AddHandler(new VarlowSpinControl<int>(&number, 3, 7200), kSpin);
    edit->linked = spin;
    spin->linked = edit;
    AddHandler(new CheckBoxHandler(&flag), kCheck);
    AddHandler(new ComboBoxHandler(&choice, kStrings, 5), kCombo);
    return VarlowDialog::OnInitDialog();
  }
  void OnDestroy() override {
    ++destroys;
    VarlowDialog::OnDestroy();
  }
  // Collects the ids in order of announcement, which lets the tests tell the user's changes from
  // values set by the program.
  void OnBoundValueChanged(int id) override { changes.push_back(id); }

  int number = 100;
  bool flag = false;
  int choice = 2;
  int inits = 0, destroys = 0;
  std::vector<int> changes;
  // The widgets die with their window while this object goes on to the next showing, so the
  // pointers must turn null by themselves. CreateContent points them at the new widgets.
  QPointer<QLineEdit> edit;
  QPointer<UpDownArrows> arrows;
  QPointer<QCheckBox> check;
  QPointer<QComboBox> combo;
  QPointer<QPushButton> ok, cancel, help;
  QPointer<MeterDisplayWidget> meterWidget;
  MeterDisplay meter;

 protected:
  // Runs once per Create and builds every widget afresh. The handlers added in OnInitDialog refer
  // to the controls by the ids registered here, so a control without its RegisterItem line could
  // not be reached by id.
  void CreateContent(QDialog* window) override {
    window->setWindowTitle("Test dialog");
    auto* grid = new QGridLayout(window);
    edit = new QLineEdit;
    arrows = new UpDownArrows;
    check = new QCheckBox("Flag");
    combo = new QComboBox;
    grid->addWidget(edit, 0, 0);
    grid->addWidget(arrows, 0, 1);
    grid->addWidget(check, 1, 0);
    grid->addWidget(combo, 1, 1);
    auto* group = new QButtonGroup(window);
    for (int i = 0; i < 3; ++i) {
      auto* radio = new QRadioButton(QString("Radio %1").arg(i));
      group->addButton(radio, i);
      grid->addWidget(radio, 2, i);
      RegisterItem(kRadio + i, radio);
    }
    meterWidget = new MeterDisplayWidget;
    meterWidget->setMinimumHeight(14);
    grid->addWidget(meterWidget, 3, 0, 1, 3);
    meter.Attach(meterWidget);
    ok = new QPushButton("OK");
    // Return in the edit presses this button, which the modal test relies on.
    ok->setDefault(true);
    cancel = new QPushButton("Cancel");
    help = new QPushButton("&Help");
    grid->addWidget(ok, 4, 0);
    grid->addWidget(cancel, 4, 1);
    grid->addWidget(help, 4, 2);
    RegisterItem(kEdit, edit);
    RegisterItem(kSpin, arrows);
    RegisterItem(kCheck, check);
    RegisterItem(kCombo, combo);
    RegisterItem(IDOK, ok);
    RegisterItem(IDCANCEL, cancel);
    RegisterItem(kHelpCommand, help);
  }

 private:
  const char* name_;
};

// Delivers the deleteLater requests of all objects at once. They would otherwise wait for an event
// loop, and a test that has no loop running would leave the old windows alive into the next
// showing or the next test.
void FinishDeletions() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool InTable(const VarlowDialog* dialog) {
  return std::find(OpenDialogTable.begin(), OpenDialogTable.end(), dialog) != OpenDialogTable.end();
}

// Hands the widget a FocusOut directly, so an edit commits its text even where no window is active
// and the widget never held the real focus.
void LoseFocus(QWidget* widget) {
  QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(widget, &focusOut);
}

TEST(VarlowDialog, ThreeShowingsEachInitialiseDestroyAndComeBackInPlace) {
  TestSettingsStore store;
  TestDialog dialog;
  dialog.modeless = true;
  // Carries the place from one cycle to the next: the window is expected where the previous cycle
  // left it, so the first cycle has nothing to compare.
  QPoint saved;
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(dialog.Create());
    QDialog* window = dialog.GetWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(dialog.inits, cycle + 1);
    EXPECT_TRUE(InTable(&dialog));
    EXPECT_EQ(dialog.HandlerCount(), 4u);
    EXPECT_EQ(dialog.edit->text(), QString::number(dialog.number));
    EXPECT_GT(dialog.initialWidth, 0);
    if (cycle > 0) {
      EXPECT_EQ(window->frameGeometry().topLeft(), saved);
    }
    // Controls the handlers filled do not count as the user's changes.
    EXPECT_TRUE(dialog.changes.empty());

    // A different place each time: (200, 150), (237, 161), (274, 172). A place kept from an
    // earlier cycle would be noticed, and the stored LeftEdge must end as 274.
    saved = QPoint(200 + 37 * cycle, 150 + 11 * cycle);
    window->move(saved);
    dialog.number += 1;  // shown at the next init
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    EXPECT_EQ(dialog.destroys, cycle + 1);
    EXPECT_FALSE(InTable(&dialog));
    EXPECT_EQ(dialog.HandlerCount(), 0u);
    // The sizes are cleared with the window, so the next showing measures its own instead of
    // taking over those of the last one.
    EXPECT_EQ(dialog.initialWidth, 0);
    EXPECT_EQ(dialog.clientWidth, 0);
    FinishDeletions();
  }
  // The settings key ends in the name that GetPositionName returns.
  auto key = OpenSettingsKey("WindowPositions\\TestDialog");
  ASSERT_TRUE(key);
  EXPECT_EQ(ReadSettingInt(key.get(), "LeftEdge", -500, 50000, 0), saved.x());
}

TEST(VarlowDialog, HandlersWorkThroughRealWidgets) {
  TestSettingsStore store;
  TestDialog dialog;
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());

  // Letters, then the edit loses the focus: the minimum, shown and announced.
  dialog.edit->setText("letters");
  LoseFocus(dialog.edit);
  EXPECT_EQ(dialog.number, 3);
  EXPECT_EQ(dialog.edit->text(), "3");
  EXPECT_EQ(dialog.changes, std::vector<int>{kEdit});

  QSignalSpy steps(dialog.arrows.data(), &UpDownArrows::stepped);
  dialog.arrows->UpButton()->click();
  EXPECT_EQ(steps.size(), 1);
  // The up arrow reports -1, although it raises the number from 3 to 4: the signal's sign runs
  // against the value's.
  EXPECT_EQ(steps.front().front().toInt(), -1);
  EXPECT_EQ(dialog.number, 4);
  EXPECT_EQ(dialog.edit->text(), "4");
  EXPECT_EQ(dialog.changes.back(), kSpin);

  dialog.changes.clear();
  dialog.check->click();
  EXPECT_TRUE(dialog.flag);
  dialog.check->setChecked(true);  // by the program: no announcement
  dialog.check->click();
  EXPECT_FALSE(dialog.flag);
  EXPECT_EQ(dialog.changes, (std::vector<int>{kCheck, kCheck}));

  // Mask 5 over a, b, c: a and c, with c chosen.
  ASSERT_EQ(dialog.combo->count(), 2);
  EXPECT_EQ(dialog.combo->itemText(1), "c");
  // The row in the box is not the choice: choice is 2, the place of c in kStrings, while c stands
  // in row 1 because the mask leaves b out.
  EXPECT_EQ(dialog.combo->currentIndex(), 1);
  dialog.changes.clear();
  // Emitted by hand because activated is the signal for a user's pick and setCurrentIndex does not
  // send it. Row 0 is a, so choice becomes 0; the -1 and the emptied selection after it change
  // nothing and announce nothing.
  emit dialog.combo->activated(0);
  EXPECT_EQ(dialog.choice, 0);
  emit dialog.combo->activated(-1);
  dialog.combo->setCurrentIndex(-1);
  EXPECT_EQ(dialog.choice, 0);
  EXPECT_EQ(dialog.changes, std::vector<int>{kCombo});

  // None of the three buttons is checked yet, which reads as -1.
  EXPECT_EQ(GetRadioIndex(dialog, kRadio), -1);
  // First button, last button, then the index counted from the first: 1 checks button 1011. Asked
  // from 1011 onwards, the same button has index 0.
  SetRadioIndex(dialog, kRadio, kRadio + 2, 1);
  EXPECT_EQ(GetRadioIndex(dialog, kRadio), 1);
  EXPECT_EQ(GetRadioIndex(dialog, kRadio + 1), 0);  // counted from the given button

  // An empty edit counts as 0 here, so one step up gives 1. The new text is left selected, so that
  // typing replaces it.
  dialog.edit->clear();
  EXPECT_EQ(dialog.StepEditInt(kEdit, 1, 0, 10), 1);
  EXPECT_EQ(dialog.edit->text(), "1");
  EXPECT_EQ(dialog.edit->selectedText(), "1");
  dialog.DestroyWindow();
  FinishDeletions();
}

// An edit and a trackbar bound to one number, as the player's export
// dialog pairs them.
class SliderDialog : public VarlowDialog {
 public:
  static constexpr int kSlider = 1006;
  SliderDialog() : VarlowDialog(101, nullptr) {}
  // The pair is linked both ways, as in TestDialog: moving the thumb rewrites the text.
  bool OnInitDialog() override {
    MessageHandlers* edit = AddHandler(new EditBoxHandler<int>(&number, 1, 300), kEdit);
    MessageHandlers* slider = AddHandler(new IntSliderHandler(&number, 1, 300), kSlider);
    edit->linked = slider;
    slider->linked = edit;
    return VarlowDialog::OnInitDialog();
  }
  void OnBoundValueChanged(int id) override { changes.push_back(id); }

  int number = 30;
  std::vector<int> changes;
  QPointer<QLineEdit> edit;
  QPointer<QSlider> slider;

 protected:
  void CreateContent(QDialog* window) override {
    auto* grid = new QGridLayout(window);
    edit = new QLineEdit;
    slider = new QSlider(Qt::Horizontal);
    grid->addWidget(edit, 0, 0);
    grid->addWidget(slider, 0, 1);
    RegisterItem(kEdit, edit);
    RegisterItem(kSlider, slider);
  }
};

TEST(VarlowDialog, TrackbarsReportOnlyTheUsersMoves) {
  TestSettingsStore store;
  SliderDialog dialog;
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  // Showing the number moved the thumb (out of a range that did not hold
  // it) without taking that for the user's move.
  EXPECT_EQ(dialog.slider->minimum(), 1);
  EXPECT_EQ(dialog.slider->maximum(), 300);
  EXPECT_EQ(dialog.slider->value(), 30);
  EXPECT_EQ(dialog.number, 30);
  EXPECT_TRUE(dialog.changes.empty());

  // triggerAction takes the path of a key or a click in the groove, so it counts as the user's
  // move. The expected number is worked out from the slider's own page step rather than a fixed
  // one.
  dialog.slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(dialog.number, 30 + dialog.slider->pageStep());
  EXPECT_EQ(dialog.edit->text().toInt(), dialog.number);
  EXPECT_EQ(dialog.changes, std::vector<int>{SliderDialog::kSlider});

  dialog.number = 7;
  dialog.UpdateAllControls();
  EXPECT_EQ(dialog.slider->value(), 7);
  // The one entry is still that of the page step above: showing the 7 added none.
  EXPECT_EQ(dialog.changes.size(), 1u);
  dialog.DestroyWindow();
  FinishDeletions();
}

TEST(VarlowDialog, ModalDialogsEndWithTheirButtonAndKeepTheLastTyping) {
  TestSettingsStore store;
  TestDialog dialog;
  // DoModal does not return until the dialog ends, so the click is queued beforehand and runs once
  // the modal loop handles events.
  QTimer::singleShot(0, [&] { dialog.ok->click(); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetWindow(), nullptr);
  EXPECT_EQ(dialog.destroys, 1);

  QTimer::singleShot(0, [&] { QTest::keyClick(dialog.GetWindow(), Qt::Key_Escape); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.destroys, 2);

  // Typed, then Return: the default button ends the dialog without the edit
  // ever losing the focus, and the typing still counts.
  QTimer::singleShot(0, [&] {
    dialog.GetWindow()->activateWindow();
    dialog.edit->setFocus();
    // The edit opens with the current number in it; without clearing, the typed digits would join
    // the old ones.
    dialog.edit->clear();
    QTest::keyClicks(dialog.edit, "250");
    QTest::keyClick(dialog.edit, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.number, 250);
  FinishDeletions();

  // Shown without a modal loop, with the flag or without it: there is no
  // loop to end, so OK destroys the window rather than hiding it for good.
  for (bool modeless : {true, false}) {
    dialog.modeless = modeless;
    ASSERT_TRUE(dialog.Create());
    // Watches the window object itself. GetWindow returning null only shows that the controller
    // has let go of it; isNull after the deletions shows that it is gone.
    QPointer<QDialog> window = dialog.GetWindow();
    dialog.ok->click();
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    FinishDeletions();
    EXPECT_TRUE(window.isNull());
  }
}

TEST(VarlowDialog, TheHundredAndFirstDialogStillSavesItsPlace) {
  TestSettingsStore store;
  TestDialog placeholder;
  // A copy of the whole table. It has to be put back before the test ends, because the table would
  // otherwise keep pointers to placeholder, a local object.
  const auto saved = OpenDialogTable;
  OpenDialogTable.fill(&placeholder);
  TestDialog dialog("Hundred");
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  // All 100 places are taken, so the dialog opens without an entry.
  EXPECT_FALSE(InTable(&dialog));
  dialog.GetWindow()->move(321, 123);
  dialog.DestroyWindow();
  // Closing a dialog that has no entry must not clear one that belongs to another: all 100 are
  // still the placeholder.
  EXPECT_EQ(std::count(OpenDialogTable.begin(), OpenDialogTable.end(), &placeholder), 100);
  OpenDialogTable = saved;
  FinishDeletions();
  auto key = OpenSettingsKey("WindowPositions\\Hundred");
  ASSERT_TRUE(key);
  EXPECT_EQ(ReadSettingInt(key.get(), "LeftEdge", -500, 50000, 0), 321);
}

// Outside the test so that the help callback can add to it without capturing anything.
std::vector<std::string> helpTopics;

TEST(VarlowDialog, HelpGoesByThePositionName) {
  // Static, because the global table pointer refers to it for the rest of the test. The pair of
  // nulls ends the table.
  static const DialogHelpEntry kTable[] = {
      {"html/Test.htm", "TestDialog"}, {"html/Other.htm", "Other"}, {nullptr, nullptr}};
  DialogHelpTable = kTable;
  DialogHelpCallback = [](const char* topic) { helpTopics.push_back(topic); };
  ScriptedUserMessages messages;

  const struct {
    const char* name;
    const char* topic;    // null: none shown
    const char* message;  // null: none shown
  } cases[] = {
      {"TestDialog", "html/Test.htm", nullptr},
      {"OTHER", "html/Other.htm", nullptr},  // any case
      {"Missing", nullptr, "No help available."},
      {nullptr, nullptr, nullptr},  // no name: no help and no message
  };
  for (const auto& c : cases) {
    helpTopics.clear();
    messages.shown.clear();
    ShowDialogHelp(c.name, nullptr);
    EXPECT_EQ(helpTopics, c.topic ? std::vector<std::string>{c.topic} : std::vector<std::string>{});
    EXPECT_EQ(messages.Texts(),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }

  // The dialog's own Help button.
  TestSettingsStore store;
  TestDialog dialog;
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  helpTopics.clear();
  dialog.help->click();
  EXPECT_EQ(helpTopics, std::vector<std::string>{"html/Test.htm"});
  // F1 anywhere in the window asks for the same page.
  helpTopics.clear();
  QApplication::setActiveWindow(dialog.GetWindow());
  // The key goes to the edit, not to the window, to show that F1 works from inside a control.
  dialog.edit->setFocus();
  QTest::keyClick(dialog.edit, Qt::Key_F1);
  EXPECT_EQ(helpTopics, std::vector<std::string>{"html/Test.htm"});
  dialog.DestroyWindow();

  DialogHelpTable = nullptr;  // nothing installed: nothing shown
  messages.shown.clear();
  // The same name brought up a message while a table was installed; with none there is not even
  // that.
  ShowDialogHelp("Missing", nullptr);
  EXPECT_TRUE(messages.shown.empty());
  DialogHelpCallback = nullptr;
  FinishDeletions();
}

// Controls placed by hand, following the dialog's size by a layout table.
class TableDialog : public VarlowDialog {
 public:
  // Bounds the growth in width: the maximum is the initial width plus 60.
  int GetMaxExtraWidth() const override { return 60; }
  QPointer<QWidget> mover, stretcher;

 protected:
  // In dialog units, not pixels; the resize test converts them by the window's font.
  QSize GetTemplateSize() const override { return {200, 100}; }
  void CreateContent(QDialog* window) override {
    mover = new QPushButton("Move", window);
    mover->setGeometry(10, 10, 50, 20);
    stretcher = new QLineEdit(window);
    stretcher->setGeometry(10, 40, 100, 20);
    RegisterItem(1, mover);
    RegisterItem(2, stretcher);
    // Each row starts with the item id. With this table item 1 moves right by the extra width and
    // keeps its height and y, while item 2 grows by the extra width and height.
    layout = {{1, 0, 2}, {2, 1, 1}};
  }
};

TEST(VarlowDialog, ResizingFollowsTheLayoutTableWithinTheLimits) {
  TestSettingsStore store;
  TableDialog dialog;
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  QDialog* window = dialog.GetWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const QFontMetrics metrics(window->font());
  // A horizontal unit is a quarter of the average character width, a vertical one an eighth of the
  // font height, and adding half the divisor rounds to the nearest pixel. With a font 15 pixels
  // high, (100 * 15 + 4) / 8 = 188, for an exact 187.5.
  const QSize initial((200 * metrics.averageCharWidth() + 2) / 4, (100 * metrics.height() + 4) / 8);
  EXPECT_EQ(window->size(), initial);
  EXPECT_EQ(window->minimumSize(), initial);
  EXPECT_EQ(window->maximumSize(), QSize(initial.width() + 60, initial.height() + 1000000));

  window->resize(initial + QSize(40, 30));
  EXPECT_EQ(dialog.dx, 40);
  EXPECT_EQ(dialog.dy, 30);
  EXPECT_TRUE(dialog.sizeChanged);
  EXPECT_EQ(dialog.mover->geometry(), QRect(50, 10, 50, 20));       // moved in x only
  EXPECT_EQ(dialog.stretcher->geometry(), QRect(10, 40, 140, 50));  // grown both ways

  // At the minimum the extra size is 0 again, so the button returns from x 50 to its original 10.
  window->resize(initial - QSize(40, 40));  // below the minimum: held at it
  EXPECT_EQ(window->size(), initial);
  EXPECT_EQ(dialog.mover->geometry(), QRect(10, 10, 50, 20));
  dialog.DestroyWindow();
  FinishDeletions();
}

TEST(VarlowDialog, AWindowDeletedWithItsParentStillRunsItsDestroy) {
  TestSettingsStore store;
  auto* parent = new QWidget;
  TestDialog dialog("Orphan", parent);
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  dialog.GetWindow()->move(140, 160);
  // Qt deletes the dialog window as a child of parent, without any call to DestroyWindow. The
  // controller is a local object and lives on, so its count, its table entry and the saved place
  // must all be settled from the window's own end.
  delete parent;
  EXPECT_EQ(dialog.GetWindow(), nullptr);
  EXPECT_EQ(dialog.destroys, 1);
  EXPECT_FALSE(InTable(&dialog));
  auto key = OpenSettingsKey("WindowPositions\\Orphan");
  ASSERT_TRUE(key);
  EXPECT_EQ(ReadSettingInt(key.get(), "TopEdge", -500, 50000, 0), 160);
  // And the controller can show itself again without a parent.
  dialog.SetParentWindow(nullptr);
  ASSERT_TRUE(dialog.Create());
  dialog.DestroyWindow();
  FinishDeletions();
}

class OwnedTitleDialog : public TestDialog {
 public:
  bool AppendOwnerTitle() const override { return true; }
};

TEST(VarlowDialog, TheCaptionNamesTheAttachedViewsFrame) {
  TestSettingsStore store;
  QMdiArea area;
  auto* view = new QWidget;
  // addSubWindow wraps the view in a frame of its own, and the title is set on that frame, not on
  // the view handed to the dialog.
  QMdiSubWindow* frame = area.addSubWindow(view);
  frame->setWindowTitle("spiral.kv");
  OwnedTitleDialog dialog;
  dialog.modeless = true;
  dialog.attachedView = view;
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.GetWindow()->windowTitle(), "Test dialog - spiral.kv");
  // caption keeps the dialog's own title without the owner's name.
  EXPECT_EQ(dialog.caption, "Test dialog");
  dialog.DestroyWindow();
  FinishDeletions();
}

TEST(VarlowDialog, DisablingTheFocusedControlMovesTheFocusOn) {
  TestSettingsStore store;
  TestDialog dialog;
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  QDialog* window = dialog.GetWindow();
  dialog.edit->setFocus();
  // Asks the window for its focus widget, not the application: this holds even when the window is
  // not active.
  ASSERT_EQ(window->focusWidget(), dialog.edit.data());
  EnableControl(dialog.edit, false);
  EXPECT_FALSE(dialog.edit->isEnabled());
  // Stops here on null, as the following checks look into the widget.
  ASSERT_NE(window->focusWidget(), nullptr);
  EXPECT_NE(window->focusWidget(), dialog.edit.data());
  EXPECT_TRUE(window->focusWidget()->isEnabled());
  EnableControl(dialog.edit, true);
  EXPECT_TRUE(dialog.edit->isEnabled());
  dialog.DestroyWindow();
  FinishDeletions();
}

TEST(ScrollPosition, StepsByLinesPagesAndTheThumb) {
  // A page is a tenth of the range, rounded up, so a range of 0 to 1 still moves by (1 + 9) / 10 =
  // 1. Results are held within min and max: a thumb at 99 gives 95. The last two rows need more
  // than 32 bits on the way: one line past INT32_MAX, and a page of (4294967295 + 9) / 10 =
  // 429496730.
  const struct {
    ScrollCode code;
    int position, thumb, min, max, expected;
  } cases[] = {
      {ScrollCode::kLineLeft, 50, 0, 0, 95, 49},
      {ScrollCode::kLineRight, 95, 0, 0, 95, 95},
      {ScrollCode::kPageRight, 50, 0, 0, 95, 60},  // (95 + 9) / 10 = 10
      {ScrollCode::kPageLeft, 5, 0, 0, 95, 0},
      {ScrollCode::kPageRight, 0, 0, 0, 1, 1},
      {ScrollCode::kThumbTrack, 50, 70, 0, 95, 70},
      {ScrollCode::kThumbPosition, 50, 99, 0, 95, 95},
      {ScrollCode::kLeftmost, 50, 0, 10, 95, 10},
      {ScrollCode::kRightmost, 50, 0, 10, 95, 95},
      {ScrollCode::kEndScroll, 50, 0, 0, 95, 50},
      {ScrollCode::kLineRight, INT32_MAX, 0, INT32_MIN, INT32_MAX, INT32_MAX},
      {ScrollCode::kPageLeft, 0, 0, INT32_MIN, INT32_MAX, -429496730},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScrollPosition(c.code, c.position, c.thumb, c.min, c.max), c.expected)
        << int(c.code) << " at " << c.position;
}

// A dialog with a horizontal scroll bar and a keyboard accelerator.
class ScrollDialog : public VarlowDialog {
 public:
  // HandleHScroll has set the bar by the time it returns, so value() is the new position. It
  // returns true only for a real move: the second jump to the maximum leaves no entry in moves.
  void OnHScroll(ScrollCode code, int thumb, QScrollBar* bar) override {
    if (HandleHScroll(code, thumb, bar)) moves.push_back(bar->value());
  }
  // Notes the id first, then passes it on, so the base class still handles its own commands.
  void OnCommand(int id) override {
    commands.push_back(id);
    VarlowDialog::OnCommand(id);
  }
  QPointer<QScrollBar> bar;
  std::vector<int> moves, commands;

 protected:
  void CreateContent(QDialog* window) override {
    bar = new QScrollBar(Qt::Horizontal, window);
    bar->setRange(0, 95);
    bar->setValue(50);
    RegisterItem(1200, bar);
  }
};

TEST(VarlowDialog, ScrollBarsAndAcceleratorsReachTheDialog) {
  TestSettingsStore store;
  ScrollDialog dialog;
  // Set before Create; the key then arrives in OnCommand as id 4242.
  dialog.accelerators = {{QKeySequence(Qt::CTRL | Qt::Key_K), 4242}};
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  // From 50 a page leads to 60, a line back to 59, and the maximum is 95.
  dialog.bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(dialog.bar->value(), 60);
  dialog.bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(dialog.bar->value(), 59);
  dialog.bar->triggerAction(QAbstractSlider::SliderToMaximum);
  dialog.bar->triggerAction(QAbstractSlider::SliderToMaximum);  // already there
  EXPECT_EQ(dialog.moves, (std::vector<int>{60, 59, 95}));

  QDialog* window = dialog.GetWindow();
  window->activateWindow();
  // Qt runs a window's shortcuts only while that window is active, so the key must wait for the
  // activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(dialog.commands, std::vector<int>{4242});
  dialog.DestroyWindow();
  FinishDeletions();
}

TEST(BindComboBox, FollowsTheChoiceButNeverTakesMinusOne) {
  TestSettingsStore store;
  TestDialog dialog;
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  // The bindings write through the addresses of these two locals, so the window has to be
  // destroyed before they go out of scope.
  int index = 1;
  bool checked = true;
  BindComboBox(dialog, kCombo, kStrings, &index);
  BindComboBox(dialog, kCombo, kStrings, &index);  // bound once only
  // The three strings replace the two rows that the mask had let through, and the second binding
  // adds none.
  ASSERT_EQ(dialog.combo->count(), 3);
  EXPECT_EQ(dialog.combo->currentIndex(), 1);
  // A change made by the program reaches index too, except for -1, which leaves the last choice in
  // place.
  dialog.combo->setCurrentIndex(2);
  EXPECT_EQ(index, 2);
  dialog.combo->setCurrentIndex(-1);
  EXPECT_EQ(index, 2);
  // The check box binding runs the other way at the start: the combo box took its row from index,
  // but here the variable takes the state of the box.
  BindCheckBox(dialog, kCheck, &checked);
  EXPECT_FALSE(checked);  // follows the box, which starts clear
  dialog.check->click();
  EXPECT_TRUE(checked);
  dialog.DestroyWindow();
  FinishDeletions();
}

TEST(VarlowDialog, AControlRegisteredAgainReplacesTheOldOne) {
  TestSettingsStore store;
  TestDialog dialog;
  dialog.modeless = true;
  ASSERT_TRUE(dialog.Create());
  // A child of the dialog's window, so it goes when the window does.
  auto* replacement = new QCheckBox("New", dialog.GetWindow());
  QPointer<QCheckBox> old = dialog.check;
  dialog.RegisterItem(kCheck, replacement);
  // The old box is still a live widget after the replacement; only its tie to the id has ended, so
  // its click reaches neither flag nor changes.
  old->click();  // no longer the check box of kCheck
  EXPECT_TRUE(dialog.changes.empty());
  EXPECT_FALSE(dialog.flag);
  replacement->click();
  EXPECT_TRUE(dialog.flag);
  EXPECT_EQ(dialog.changes, std::vector<int>{kCheck});
  dialog.DestroyWindow();
  FinishDeletions();
}

TEST(WindowText, IsOnlyWrittenWhenItDiffers) {
  QLineEdit edit;
  QLabel label;
  // Returns whether it wrote: true for the first call, false when the same text is given again.
  // The text is UTF-8 in both directions.
  EXPECT_TRUE(SetWindowTextIfChanged(&edit, "héllo"));
  EXPECT_EQ(edit.text(), QString::fromUtf8("héllo"));
  EXPECT_FALSE(SetWindowTextIfChanged(&edit, "héllo"));
  EXPECT_EQ(GetWindowText(&edit), "héllo");
  EXPECT_TRUE(SetWindowTextIfChanged(&label, "42 %"));
  // "42 %" reads as 42 despite the trailing text, is cut to the upper limit 10, and the result is
  // written back into the widget.
  EXPECT_EQ(ReadEditIntClamped(&label, 0, 10), 10);
  EXPECT_EQ(label.text(), "10");
  edit.setText("nan");
  // "nan" gives the lower limit. Limits applied by plain comparison would let a NaN through, as it
  // compares false with both.
  EXPECT_EQ(ReadEditDouble(&edit, -1, 1), -1);
}

// Runs under a real X server too (see CMakeLists.txt): the window system
// then decides focus and activation, as on a desktop.
TEST(DialogOnADesktop, FocusLeavingTheEditCommitsItAndThePlaceComesBack) {
  TestSettingsStore store;
  TestDialog dialog;
  dialog.modeless = true;
  for (int cycle = 0; cycle < 2; ++cycle) {
    ASSERT_TRUE(dialog.Create());
    QDialog* window = dialog.GetWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    if (cycle == 0) {
      window->move(120, 90);
      // A window system may carry out a move later, so the place is polled for; it must be reached
      // before the window is destroyed, or another place would be saved.
      QTRY_COMPARE(window->frameGeometry().topLeft(), QPoint(120, 90));
    } else {
      EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(120, 90));
    }
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    dialog.edit->setFocus();
    QTRY_VERIFY(dialog.edit->hasFocus());
    // Selected so that the typing replaces the shown number: 4321 lies within 3 to 7200 and is
    // taken as it is, while "x" is no number and gives the minimum 3.
    dialog.edit->selectAll();
    QTest::keyClicks(dialog.edit, cycle == 0 ? "4321" : "x");
    dialog.check->setFocus();
    // The edit commits when it loses the focus, so number is checked only after the check box
    // really has it.
    QTRY_VERIFY(dialog.check->hasFocus());
    EXPECT_EQ(dialog.number, cycle == 0 ? 4321 : 3);
    dialog.meter.range = 100;
    dialog.meter.SetPosition(cycle == 0 ? 60 : 30);
    // Saves a picture of the whole screen, during the first showing and only if the environment
    // names a folder. The short wait lets the meter paint its new position.
    if (const char* folder = std::getenv("KELVANE_SCREENSHOT_DIR"); folder && cycle == 0) {
      QTest::qWait(100);
      QGuiApplication::primaryScreen()->grabWindow(0).save(QString(folder) + "/dialog.png");
    }
    dialog.DestroyWindow();
    FinishDeletions();
  }
}

}  // namespace
}  // namespace framework::ui

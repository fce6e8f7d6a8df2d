/*
 * Tests the handlers that tie a dialog's controls to program values, using a dialog made of plain
 * data. A test creates controls in the map, adds handlers bound to local variables and calls
 * UpdateAllControls to show the values. It then changes a control as a user would and calls Send.
 * The handler reads the control, stores the value, writes back what should be shown and reports
 * through SendBoundValueChanged, which the fake records in announced. Linked handlers share one
 * value and refresh each other's control.
 */
#include "framework/ui/MessageHandlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ScriptedFileDialogs.h"
#include "framework/ui/VarlowDialogProcessor.h"

namespace framework::ui {
namespace {

// A dialog whose controls are plain values: what handlers write and what
// the dialog hears can be checked without widgets.
class FakeDialog : public VarlowDialogProcessor {
 public:
  struct Control {
    std::string text;
    bool checked = false;
    std::vector<std::pair<std::string, int>> items;
    int selection = -1;
    int group = 0;  // radio group number; 0 = none
    // Counts only writes that changed the text, so a test can tell a needless rewrite from none.
    int textWrites = 0;
    bool selected = false;
    int min = 0, max = 0, position = 0;  // a trackbar's
  };

  QWidget* GetWindowHandle() const override { return nullptr; }
  // A control exists once its id is in the map. That is why tests contain bare statements such as
  // dialog.controls[kEdit]; the lookup creates the entry.
  bool HasItem(int id) const override { return controls.count(id) != 0; }
  std::string GetItemText(int id) const override {
    return HasItem(id) ? controls.at(id).text : std::string();
  }
  // False means nothing was written, either because the control is absent or because it already
  // shows this text.
  bool SetItemTextIfChanged(int id, const std::string& text) override {
    if (!HasItem(id) || controls[id].text == text) return false;
    controls[id].text = text;
    ++controls[id].textWrites;
    return true;
  }
  void SelectItemText(int id) override { controls[id].selected = true; }
  bool IsItemChecked(int id) const override { return HasItem(id) && controls.at(id).checked; }
  // Unlike the text setter, this creates a missing control, as the other setters that index the
  // map directly do.
  void SetItemChecked(int id, bool checked) override { controls[id].checked = checked; }
  void ClearComboItems(int id) override {
    controls[id].items.clear();
    controls[id].selection = -1;
  }
  void AddComboItem(int id, const std::string& text, int data) override {
    controls[id].items.emplace_back(text, data);
  }
  void SetComboSelection(int id, int index) override { controls[id].selection = index; }
  std::optional<int> ComboItemData(int id, int index) const override {
    // The sign is tested before the cast, since -1 as size_t would be a huge index. Negative, too
    // large and absent all give nullopt, which handlers must take as no choice.
    if (!HasItem(id) || index < 0 || size_t(index) >= controls.at(id).items.size())
      return std::nullopt;
    return controls.at(id).items[size_t(index)].second;
  }
  // Collects ids upward from firstId until the group number changes, relying on the map's order.
  // With 10, 11 and 12 in group 1 and 13 in group 2, starting at 10 gives three ids and starting
  // at 11 gives two.
  std::vector<int> RadioGroupFrom(int firstId) const override {
    std::vector<int> ids;
    if (!HasItem(firstId)) return ids;
    for (auto it = controls.find(firstId);
         it != controls.end() && it->second.group == controls.at(firstId).group; ++it)
      ids.push_back(it->first);
    return ids;
  }
  // Checks one button and clears the rest of its group, as exclusive radio buttons behave.
  void CheckRadioButton(int id) override {
    for (auto& [other, control] : controls)
      if (control.group == controls[id].group) control.checked = other == id;
  }
  void SetSliderRange(int id, int min, int max) override {
    controls[id].min = min;
    controls[id].max = max;
  }
  void SetSliderPosition(int id, int position) override { controls[id].position = position; }
  int GetSliderPosition(int id) const override {
    return HasItem(id) ? controls.at(id).position : 0;
  }
  // The id is recorded before the callback runs, so the announcement is kept even when the
  // callback removes the handlers.
  void SendBoundValueChanged(int controlId) override {
    announced.push_back(controlId);
    if (onAnnounce) onAnnounce(controlId);
  }

  // Takes the place of a widget's signal. It does not change the control, so a test sets the new
  // text, check or position first.
  void Send(int id, ControlNotification notification, int argument = 0) {
    DispatchToHandlers({id, notification, argument});
  }

  std::map<int, Control> controls;
  std::vector<int> announced;
  // Runs inside the dispatch, while a handler is still at work.
  std::function<void(int)> onAnnounce;
};

constexpr int kEdit = 1001, kSpin = 1002, kCheck = 1003, kCombo = 1004, kBrowse = 1005;

TEST(EditBoxHandler, LettersGiveTheMinimumAndAnnounceOnlyAChange) {
  const struct {
    int start;
    const char* typed;
    const char* shown;
    int stored;
    bool announces;
  } cases[] = {
      {100, "letters", "3", 3, true},
      {3, "letters", "3", 3, false},
      {100, "250", "250", 250, true},
      {100, "100", "100", 100, false},
      {100, " 0250x", "250", 250, true},
      {100, "1e999", "3", 3, true},  // "%d" stops at the "e"
      {100, "99999999999", "7200", 7200, true},
  };
  for (const auto& c : cases) {
    FakeDialog dialog;
    // The control must exist before UpdateAllControls, because a text written to an absent one is
    // dropped.
    dialog.controls[kEdit];
    int value = c.start;
    dialog.AddHandler(new EditBoxHandler<int>(&value, 3, 7200), kEdit);
    dialog.UpdateAllControls();
    EXPECT_EQ(dialog.controls[kEdit].text, std::to_string(c.start));
    dialog.controls[kEdit].text = c.typed;
    dialog.Send(kEdit, ControlNotification::kClicked);  // not a focus loss: nothing
    EXPECT_EQ(value, c.start);
    dialog.Send(kEdit, ControlNotification::kFocusOut);
    // The edit shows the stored number, not the typed text: " 0250x" is read as 250 and rewritten
    // as "250", and "1e999" is read as 1 and raised to 3.
    EXPECT_EQ(dialog.controls[kEdit].text, c.shown) << c.typed;
    EXPECT_EQ(value, c.stored) << c.typed;
    // A rewritten text alone is no change. From 3, "letters" is corrected to "3" on the screen,
    // but the value stays and nothing is announced.
    EXPECT_EQ(dialog.announced, c.announces ? std::vector<int>{kEdit} : std::vector<int>{})
        << c.typed;
  }
}

TEST(EditBoxHandler, DoublesNeverTakeNaN) {
  FakeDialog dialog;
  dialog.controls[kEdit];
  double value = 1.5;
  dialog.AddHandler(new EditBoxHandler<double>(&value, 0.5, 8.0), kEdit);
  dialog.UpdateAllControls();
  EXPECT_EQ(dialog.controls[kEdit].text, "1.5");
  for (const char* typed : {"nan", "inf", "-inf"}) {
    // Reset each round, or the 0.5 left by the round before would hide a handler that stores
    // nothing. Infinity also gives the minimum, not 8.
    value = 1.5;
    dialog.controls[kEdit].text = typed;
    dialog.Send(kEdit, ControlNotification::kFocusOut);
    EXPECT_EQ(value, 0.5) << typed;
    EXPECT_EQ(dialog.controls[kEdit].text, "0.5");
  }
  dialog.controls[kEdit].text = "2.25";
  dialog.Send(kEdit, ControlNotification::kFocusOut);
  EXPECT_EQ(value, 2.25);
}

TEST(VarlowSpinControl, StepsTheSharedValueAndRefreshesTheEdit) {
  FakeDialog dialog;
  dialog.controls[kEdit];
  dialog.controls[kSpin];
  int value = 7200;
  auto* edit = dialog.AddHandler(new EditBoxHandler<int>(&value, 3, 7200), kEdit);
  auto* spin = dialog.AddHandler(new VarlowSpinControl<int>(&value, 3, 7200), kSpin);
  // The link is needed in both directions, since each handler refreshes only the control of the
  // one it points to.
  edit->linked = spin;
  spin->linked = edit;
  dialog.UpdateAllControls();

  // A negative step raises the value, so the argument is subtracted. At the maximum nothing
  // changes and nothing is announced.
  dialog.Send(kSpin, ControlNotification::kStepped, -1);  // up at the maximum
  EXPECT_EQ(value, 7200);
  EXPECT_TRUE(dialog.announced.empty());

  // Set behind the edit's back, which still shows "7200". The result 101 proves that the step
  // starts from the shared value and not from the text.
  value = 100;
  dialog.Send(kSpin, ControlNotification::kStepped, -1);
  EXPECT_EQ(value, 101);
  EXPECT_EQ(dialog.controls[kEdit].text, "101");
  EXPECT_EQ(dialog.announced, std::vector<int>{kSpin});

  // 101 - 1000 is -899, which is raised to 3.
  dialog.Send(kSpin, ControlNotification::kStepped, 1000);  // far down: the minimum
  EXPECT_EQ(value, 3);
  value = 7000;
  // 7000 minus INT32_MIN is 2147490648, more than an int holds, so the sum needs a wider type
  // before it is clamped to 7200.
  dialog.Send(kSpin, ControlNotification::kStepped, INT32_MIN);  // no overflow
  EXPECT_EQ(value, 7200);
}

TEST(IntSliderHandler, TakesANewPositionAndShowsItInTheLinkedEdit) {
  constexpr int kSlider = 1006;
  FakeDialog dialog;
  dialog.controls[kEdit];
  dialog.controls[kSlider];
  int value = 30;
  auto* edit = dialog.AddHandler(new EditBoxHandler<int>(&value, 1, 300), kEdit);
  auto* slider = dialog.AddHandler(new IntSliderHandler(&value, 1, 300), kSlider);
  edit->linked = slider;
  slider->linked = edit;
  dialog.UpdateAllControls();
  EXPECT_EQ(dialog.controls[kSlider].min, 1);
  EXPECT_EQ(dialog.controls[kSlider].max, 300);
  EXPECT_EQ(dialog.controls[kSlider].position, 30);

  // Moved to where the value already is: nothing.
  dialog.Send(kSlider, ControlNotification::kSlid, 30);
  EXPECT_TRUE(dialog.announced.empty());
  dialog.controls[kSlider].position = 120;
  // The slider already stands at 120, but the notification carries the edit's id, so the slider's
  // handler must not act on it.
  dialog.Send(kEdit, ControlNotification::kSlid, 120);  // another control's
  EXPECT_EQ(value, 30);
  dialog.Send(kSlider, ControlNotification::kSlid, 120);
  EXPECT_EQ(value, 120);
  EXPECT_EQ(dialog.controls[kEdit].text, "120");
  EXPECT_EQ(dialog.announced, std::vector<int>{kSlider});

  // Typed into the edit: the trackbar follows.
  dialog.controls[kEdit].text = "500";
  dialog.Send(kEdit, ControlNotification::kFocusOut);
  // "500" is clamped to 300 first, and the trackbar receives the clamped value.
  EXPECT_EQ(value, 300);
  EXPECT_EQ(dialog.controls[kSlider].position, 300);
}

TEST(CheckBoxHandler, AnnouncesEveryClick) {
  FakeDialog dialog;
  dialog.controls[kCheck];
  bool value = true;
  dialog.AddHandler(new CheckBoxHandler(&value), kCheck);
  dialog.UpdateAllControls();
  EXPECT_TRUE(dialog.controls[kCheck].checked);
  // The box is still checked as before, yet this click counts: the other handlers here stay silent
  // without a change, but this one reports each click.
  dialog.Send(kCheck, ControlNotification::kClicked);  // state unchanged
  dialog.controls[kCheck].checked = false;
  dialog.Send(kCheck, ControlNotification::kClicked);
  EXPECT_FALSE(value);
  EXPECT_EQ(dialog.announced, (std::vector<int>{kCheck, kCheck}));
  value = true;
  dialog.UpdateAllControls();
  EXPECT_TRUE(dialog.controls[kCheck].checked);
}

TEST(ComboBoxHandler, MasksTheListAndNeverStoresMinusOne) {
  static const char* const kStrings[] = {"a", "b", "c", nullptr};
  FakeDialog dialog;
  dialog.controls[kCombo];
  int value = 2;
  // Mask 5 has bits 0 and 2 set, so "b" is left out. Each item keeps its index in the full list as
  // data, which is why "c" stands at position 1 but carries 2.
  dialog.AddHandler(new ComboBoxHandler(&value, kStrings, 5), kCombo);
  dialog.UpdateAllControls();
  const std::vector<std::pair<std::string, int>> expected = {{"a", 0}, {"c", 2}};
  EXPECT_EQ(dialog.controls[kCombo].items, expected);
  EXPECT_EQ(dialog.controls[kCombo].selection, 1);

  dialog.Send(kCombo, ControlNotification::kActivated, 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(dialog.announced, std::vector<int>{kCombo});
  // None of these four may store or announce anything. In particular -1, the position for no
  // selection, must not end up in the value.
  dialog.Send(kCombo, ControlNotification::kActivated, 0);   // unchanged: silent
  dialog.Send(kCombo, ControlNotification::kActivated, -1);  // nothing chosen
  dialog.Send(kCombo, ControlNotification::kActivated, 7);   // no such item
  dialog.Send(kCombo, ControlNotification::kClicked);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(dialog.announced, std::vector<int>{kCombo});
  // Position 1 holds data 2, and it is the data that is stored.
  dialog.Send(kCombo, ControlNotification::kActivated, 1);
  EXPECT_EQ(value, 2);
}

TEST(FillComboBox, SelectsOnlyAListedValue) {
  static const char* const kStrings[] = {"s0", "s1", "s2", nullptr};
  FakeDialog dialog;
  dialog.controls[kCombo];
  int value = 1;  // masked out
  // The return value is the number of items added. Value 1 belongs to the masked "s1", so nothing
  // is selected, though the value itself is not corrected.
  EXPECT_EQ(FillComboBox(dialog, kCombo, &value, kStrings, 5), 2);
  EXPECT_EQ(dialog.controls[kCombo].selection, -1);
  // Bit n mod 32: string 32 would use bit 0.
  EXPECT_EQ(FillComboBox(dialog, kCombo, &value, kStrings, 0xFFFFFFFF), 3);
  EXPECT_EQ(dialog.controls[kCombo].selection, 1);
  // A null list adds no items instead of being read.
  EXPECT_EQ(FillComboBox(dialog, kCombo, &value, nullptr, 1), 0);
}

TEST(EditTextHandler, CutsToTheBufferAndAnnouncesAChange) {
  FakeDialog dialog;
  dialog.controls[kEdit];
  std::string text = "old";
  // The size counts a closing zero as a C buffer does, so 5 leaves room for four characters and
  // "longer text" becomes "long".
  dialog.AddHandler(new EditTextHandler(&text, 5), kEdit);
  dialog.UpdateAllControls();
  EXPECT_EQ(dialog.controls[kEdit].text, "old");
  // Leaving the edit with its text unchanged is silent.
  dialog.Send(kEdit, ControlNotification::kFocusOut);
  EXPECT_TRUE(dialog.announced.empty());
  dialog.controls[kEdit].text = "longer text";
  dialog.Send(kEdit, ControlNotification::kFocusOut);
  EXPECT_EQ(text, "long");
  EXPECT_EQ(dialog.announced, std::vector<int>{kEdit});
}

TEST(BrowseButtonHandler, RunsTheFileDialogFromTheTypedPath) {
  FakeDialog dialog;
  ScriptedFileDialogs files;
  // Browsing goes to the script, so no real dialog opens during the test.
  dialog.SetFileDialogs(&files);
  dialog.controls[kEdit];
  dialog.controls[kBrowse];
  std::string path = "/home/u/old.kv";
  auto* edit = dialog.AddHandler(new EditTextHandler(&path, 1000), kEdit);
  auto* browse = dialog.AddHandler(
      new BrowseButtonHandler(&path, 1000, false, "kv", kOverwritePrompt, "Docs|*.kv||", "Save as"),
      kBrowse);
  edit->linked = browse;
  browse->linked = edit;
  dialog.UpdateAllControls();

  // Typed but not committed: the dialog starts from it. Cancel changes no
  // more than the typing did.
  dialog.controls[kEdit].text = "/home/u/pics/typed.kv";
  // The click first commits the typed text through the linked edit, and only then builds the
  // request from the path. The script has no answer yet, so this run counts as cancelled; the
  // changed path and the one announcement, with the edit's id, come from the commit.
  dialog.Send(kBrowse, ControlNotification::kClicked);
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_EQ(files.requests[0].initialFolder, "/home/u/pics");
  EXPECT_EQ(files.requests[0].fileName, "typed.kv");
  EXPECT_FALSE(files.requests[0].open);
  EXPECT_EQ(files.requests[0].defaultExtension, "kv");
  EXPECT_EQ(files.requests[0].title, "Save as");
  EXPECT_EQ(path, "/home/u/pics/typed.kv");
  EXPECT_EQ(dialog.announced, std::vector<int>{kEdit});

  files.Answer("/home/u/pics/typed.kv");  // the same path: nothing
  dialog.Send(kBrowse, ControlNotification::kClicked);
  EXPECT_EQ(dialog.announced, std::vector<int>{kEdit});

  files.Answer("/new.kv");
  // A chosen path that differs is stored, shown in the linked edit and announced with the button's
  // id. The request itself still started from the old path.
  dialog.Send(kBrowse, ControlNotification::kClicked);
  EXPECT_EQ(files.requests.back().initialFolder, "/home/u/pics");
  EXPECT_EQ(path, "/new.kv");
  EXPECT_EQ(dialog.controls[kEdit].text, "/new.kv");
  EXPECT_EQ(dialog.announced, (std::vector<int>{kEdit, kBrowse}));

  files.Answer("/again.kv");
  dialog.Send(kBrowse, ControlNotification::kClicked);
  EXPECT_EQ(files.requests.back().initialFolder, "/");  // the root keeps its slash
  EXPECT_EQ(files.requests.back().fileName, "new.kv");
}

TEST(VarlowDialogProcessor, StepEditIntAndStepEditDouble) {
  FakeDialog dialog;
  dialog.controls[kEdit];
  // The edit is empty, so the result is the step alone. It is written back and selected.
  EXPECT_EQ(dialog.StepEditInt(kEdit, 1, 0, 10), 1);
  EXPECT_EQ(dialog.controls[kEdit].text, "1");
  EXPECT_TRUE(dialog.controls[kEdit].selected);

  dialog.controls[kStepEditDoubleControl].text = "2.5";
  // This one takes no control id: it reads a fixed control and only returns the sum, leaving the
  // text to the caller.
  EXPECT_EQ(dialog.StepEditDouble(0.25, 0, 10), 2.75);
  EXPECT_EQ(dialog.controls[kStepEditDoubleControl].text, "2.5");  // not written back
  EXPECT_EQ(dialog.controls[kStepEditDoubleControl].textWrites, 0);

  EXPECT_TRUE(dialog.SetItemTextF(kEdit, "%d of %s", 3, "five"));
  EXPECT_FALSE(dialog.SetItemTextF(kEdit, "%d of %s", 3, "five"));
  // One write came from StepEditInt and one from the first SetItemTextF; the repeated text is not
  // counted.
  EXPECT_EQ(dialog.controls[kEdit].textWrites, 2);
  EXPECT_TRUE(dialog.SetItemInt(kEdit, -4));
  EXPECT_EQ(dialog.controls[kEdit].text, "-4");
  // A null handler is not added and comes back as null.
  EXPECT_EQ(dialog.AddHandler(nullptr, kEdit), nullptr);
}

TEST(RadioGroups, IndexOfTheCheckedButton) {
  FakeDialog dialog;
  for (int id : {10, 11, 12}) dialog.controls[id].group = 1;
  dialog.controls[13].group = 2;
  // No button of the group is checked yet.
  EXPECT_EQ(GetRadioIndex(dialog, 10), -1);
  SetRadioIndex(dialog, 10, 12, 2);
  EXPECT_EQ(GetRadioIndex(dialog, 10), 2);
  SetRadioIndex(dialog, 10, 12, 3);  // the group has three buttons
  EXPECT_EQ(GetRadioIndex(dialog, 10), 2);
  // Index 2 would be button 12, which is in the group but beyond the given last id 11, so the call
  // changes nothing.
  SetRadioIndex(dialog, 10, 11, 2);  // outside first..last
  EXPECT_EQ(GetRadioIndex(dialog, 10), 2);
  SetRadioIndex(dialog, 10, 12, 0);
  EXPECT_EQ(GetRadioIndex(dialog, 10), 0);
  EXPECT_FALSE(dialog.controls[12].checked);
  // An unknown first id gives an empty group, reported like a group with nothing checked.
  EXPECT_EQ(GetRadioIndex(dialog, 99), -1);
}

TEST(VarlowDialogProcessor, AnAnnouncementMayCloseTheDialog) {
  // The dialog reacts to the change by dropping its handlers (its window
  // closes); the dispatch must stop touching them.
  FakeDialog dialog;
  dialog.controls[kCheck];
  bool first = false, second = false;
  dialog.AddHandler(new CheckBoxHandler(&first), kCheck);
  // Both handlers watch the same box, so one click would set both values if the dispatch went on.
  dialog.AddHandler(new CheckBoxHandler(&second), kCheck);
  dialog.onAnnounce = [&](int) { dialog.RemoveHandlers(); };
  dialog.controls[kCheck].checked = true;
  dialog.Send(kCheck, ControlNotification::kClicked);
  EXPECT_TRUE(first);
  // Still false because the first handler's announcement removed both before the second had its
  // turn.
  EXPECT_FALSE(second);
  EXPECT_EQ(dialog.HandlerCount(), 0u);
}

TEST(VarlowDialogProcessor, KeepsHandlersItDoesNotOwn) {
  FakeDialog dialog;
  dialog.controls[kCheck];
  bool value = false;
  CheckBoxHandler member(&value);
  dialog.AddHandler(&member, kCheck);
  // Must be cleared before the handlers are removed, since this one lives on the stack and must
  // not be deleted by the dialog.
  member.owned = false;  // a member of the dialog object
  dialog.RemoveHandlers();
  // A handler the dialog does not own is still detached, so it keeps no pointer to a dialog that
  // may be destroyed before it.
  EXPECT_EQ(member.dialog, nullptr);
}

}  // namespace
}  // namespace framework::ui

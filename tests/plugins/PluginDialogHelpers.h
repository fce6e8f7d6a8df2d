// Showing a plug-in's modal dialog in a test: the check runs inside the
// dialog's modal loop, on the dialog the export opened, and must end it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "TestSettingsStore.h"

// The plug-ins' dialogs keep their places in the settings store the host
// installed: each test case routes it to a file of its own, before any
// plug-in opens it, and reads it back from there.
inline std::unique_ptr<TestSettingsStore>& PluginSettingsSlot() {
  static std::unique_ptr<TestSettingsStore> store;
  return store;
}
inline TestSettingsStore& PluginSettings() {
  auto& store = PluginSettingsSlot();
  if (!store) store = std::make_unique<TestSettingsStore>();
  return *store;
}

// The cases of a suite share a process: each starts without the places the
// cases before it left in the store.
class FreshPluginSettingsEachCase : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { PluginSettingsSlot().reset(); }
};
inline const bool kFreshPluginSettingsEachCase = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new FreshPluginSettingsEachCase);
  return true;
}();

inline std::string PluginSettingsFolder() {
  return PluginSettings().Folder();
}

inline std::string PluginSettingsText() {
  return PluginSettings().Text();
}

// Writes the store the plug-ins read.
inline void SetPluginSettingsText(const std::string& text) {
  WriteFileText(PluginSettings().FilePath(), text);
}

// Runs `show` (which opens a modal dialog and returns when it closed) with
// `inside` called on that dialog once it is up; false when no dialog came.
inline bool WhileModal(const std::function<void()>& show,
                       const std::function<void(QDialog*)>& inside) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen = true;
    inside(dialog);
    // A check that failed halfway leaves the dialog open: close it.
    if (dialog->isVisible()) dialog->reject();
  });
  show();
  return seen;
}

template <class T>
T* Child(QDialog* dialog, int index) {
  const auto children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  return index < children.size() ? qobject_cast<T*>(children[index]) : nullptr;
}

#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "engine/PluginInterface.h"

// A CustomRecord whose callbacks write 'b' (before the change) and 'a' (after
// it) into a log, with the block as the settings.
struct LoggingRecord {
  engine::CustomRecord record;
  std::string log;

  explicit LoggingRecord(void* block) {
    record.settings = block;
    record.user = this;
    record.beforeChange = [](void* user) { static_cast<LoggingRecord*>(user)->log += 'b'; };
    record.afterChange = [](void* user) { static_cast<LoggingRecord*>(user)->log += 'a'; };
  }
};

// The edit loses the keyboard focus, as when the user tabs away.
inline void LeaveEdit(QWidget* edit) {
  QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &focusOut);
}

// Types the text into the edit, which keeps the focus.
inline void TypeInto(QDialog* dialog, QLineEdit* edit, const QString& text) {
  dialog->activateWindow();
  if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the dialog never became active";
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

/*
 * Puts message boxes on the screen and answers them from inside their own modal loop. Show does
 * not return until the box is closed, so each test starts a repeating 10 ms timer first; its
 * callback looks for the active modal box, stops the timer and then presses a button or key. What
 * Show returns is compared with a table, and what the callback saw is carried out through captured
 * locals. The last part of the Return test uses scripted messages instead, to see which default
 * AskYesNo passes on.
 */
#include "framework/ui/UserMessages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ScriptedUserMessages.h"
#include "UiTestApplication.h"
#include "framework/ui/WaitCursor.h"

namespace framework::ui {
namespace {

// The message boxes on the screen: each box is answered by a button or by
// Escape as soon as it shows, and the answer must come back as the user gave
// it.
TEST(UserMessages, MessageBoxesReturnTheButtonTheUserChose) {
  UiTestApplication();
  // NoButton stands for Escape in the table, as no row can press a button of that value.
  const QMessageBox::StandardButton kEscape = QMessageBox::NoButton;
  const struct {
    MessageButtons buttons;
    QMessageBox::StandardButton press;
    MessageAnswer answer;
  } cases[] = {
      {MessageButtons::kYesNoCancel, QMessageBox::Yes, MessageAnswer::kYes},
      {MessageButtons::kYesNoCancel, QMessageBox::No, MessageAnswer::kNo},
      {MessageButtons::kYesNoCancel, kEscape, MessageAnswer::kCancel},
      {MessageButtons::kYesNo, kEscape, MessageAnswer::kNo},
      {MessageButtons::kOkCancel, QMessageBox::Ok, MessageAnswer::kOk},
      {MessageButtons::kOkCancel, kEscape, MessageAnswer::kCancel},
      {MessageButtons::kOk, kEscape, MessageAnswer::kOk},
  };
  for (const auto& c : cases) {
    QString shownText;
    QTimer answerer;
    // A tick that comes before the box is up finds no modal widget and leaves the timer running,
    // so the next one tries again. Stopping before the press keeps a later tick from answering a
    // box twice.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      answerer.stop();
      shownText = box->text();
      if (c.press == kEscape) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        box->button(c.press)->click();
      }
    });
    answerer.start(10);
    EXPECT_EQ(UserMessages::Instance().Show(nullptr, "Save changes to /a b.kv?", c.buttons,
                                            MessageIcon::kQuestion, MessageAnswer::kYes),
              c.answer)
        << int(c.buttons) << " " << int(c.press);
    EXPECT_EQ(shownText.toStdString(), "Save changes to /a b.kv?");
  }
}

// Return presses the default button: a question whose safe answer is No
// never takes Return for Yes.
TEST(UserMessages, ReturnPressesTheDefaultButton) {
  UiTestApplication();
  const struct {
    MessageButtons buttons;
    MessageAnswer defaultButton;
  } cases[] = {
      {MessageButtons::kYesNo, MessageAnswer::kNo},
      {MessageButtons::kYesNo, MessageAnswer::kYes},
      {MessageButtons::kYesNoCancel, MessageAnswer::kCancel},
      {MessageButtons::kYesNoCancel, MessageAnswer::kNo},
      {MessageButtons::kOkCancel, MessageAnswer::kCancel},
  };
  for (const auto& c : cases) {
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      answerer.stop();
      QTest::keyClick(box, Qt::Key_Return);
    });
    answerer.start(10);
    EXPECT_EQ(UserMessages::Instance().Show(nullptr, "'/a/notes.txt' is not a movie settings file.",
                                            c.buttons, MessageIcon::kQuestion, c.defaultButton),
              c.defaultButton)
        << int(c.buttons) << " " << int(c.defaultButton);
  }
  // No timer is left to close a box here: scripted records both questions in shown. The second
  // call names no default, so its recorded kYes is AskYesNo's own.
  ScriptedUserMessages scripted;
  AskYesNo("Do you really want to cancel?", nullptr, MessageAnswer::kNo);
  AskYesNo("Okay to load new palette?");
  ASSERT_EQ(scripted.shown.size(), 2u);
  EXPECT_EQ(scripted.shown[0].defaultButton, MessageAnswer::kNo);
  EXPECT_EQ(scripted.shown[1].defaultButton, MessageAnswer::kYes);
}

// A question during a long job waits for the user: the box shows the arrow,
// and the wait cursor is back once it is answered.
TEST(UserMessages, MessageBoxesShowTheArrowOverAWaitCursor) {
  UiTestApplication();
  const WaitCursor wait;
  // Neither the arrow nor the wait cursor, so the check below cannot pass unless the callback ran
  // and stored a shape.
  Qt::CursorShape shown = Qt::BlankCursor;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answerer.stop();
    // The shape has to be read while the box is still up; once Escape closes it, the wait cursor
    // is in force again.
    shown = QGuiApplication::overrideCursor()->shape();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  answerer.start(10);
  ShowMessage("Couldn't load file '/a.kv'\nFile does not exist.");
  EXPECT_EQ(shown, Qt::ArrowCursor);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

}  // namespace
}  // namespace framework::ui

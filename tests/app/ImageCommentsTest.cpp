// The comment editor on the offscreen platform: where the caret starts, what
// OK keeps and Cancel leaves, how the controls follow a resize, and the cut
// that never splits a character.
#include "app/ImageComments.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <cstdlib>
#include <set>

#include "ShownOnScreen.h"
#include "framework/ui/VarlowDialog.h"

namespace app {
namespace {

using framework::ui::IDCANCEL;
using framework::ui::IDOK;

// The dialog shown modelessly, so that the test can work its controls.
struct OpenComments {
  // A constructor can't use the ASSERT macros, so a failed Create is recorded here and the test
  // carries on. modeless has to be set before Create.
  explicit OpenComments(std::string text) : dialog(nullptr, std::move(text)) {
    dialog.modeless = true;
    EXPECT_TRUE(dialog.Create());
    edit = static_cast<QPlainTextEdit*>(dialog.GetItem(ImageComments::kCommentEdit));
  }
  // Objects handed to deleteLater wait for an event loop, and none is running here. Sending those
  // events by hand deletes them now, before the dialog member is destroyed and another dialog
  // opens.
  ~OpenComments() {
    dialog.DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ImageComments dialog;
  // Not owned: it points at a control of the dialog and is good only until DestroyWindow.
  QPlainTextEdit* edit;
};

TEST(ImageComments, CaretStartsAtTheBeginningWithNothingSelected) {
  OpenComments open("Seahorse valley\nsecond try");
  ASSERT_NE(open.edit, nullptr);
  EXPECT_EQ(open.edit->toPlainText().toStdString(), "Seahorse valley\nsecond try");
  const QTextCursor cursor = open.edit->textCursor();
  EXPECT_EQ(cursor.position(), 0);
  EXPECT_FALSE(cursor.hasSelection());
  // The first key typed adds to the comment.
  open.edit->insertPlainText("A ");
  EXPECT_EQ(open.edit->toPlainText().toStdString(), "A Seahorse valley\nsecond try");
  EXPECT_EQ(open.dialog.GetWindow()->windowTitle().toStdString(), "Image comments");
  // "&Make default" is there for the layout only.
  EXPECT_FALSE(open.dialog.GetItem(ImageComments::kMakeDefault)->isVisible());
  EXPECT_FALSE(open.dialog.GetItem(ImageComments::kMakeDefault)->isEnabled());
}

TEST(ImageComments, CancelKeepsTheTextAndOkTakesTheEdit) {
  {
    OpenComments open("kept");
    open.edit->setPlainText("typed and dropped");
    // The command is sent directly, in place of a click on the button.
    open.dialog.OnCommand(IDCANCEL);
    // The text is read from the dialog object after the command, so what was typed into the
    // control must not have reached it.
    EXPECT_EQ(open.dialog.GetText(), "kept");
  }
  {
    OpenComments open("kept");
    open.edit->setPlainText("typed and taken");
    open.dialog.OnCommand(IDOK);
    EXPECT_EQ(open.dialog.GetText(), "typed and taken");
  }
}

TEST(ImageComments, OkKeepsTheCommentsLineEnds) {
  struct Case {
    std::string comment;
    std::string afterOk;
  };
  // QPlainTextEdit hands its text back with bare \n, so OK has to restore \r\n where the comment
  // had it, and must not add it to a comment that didn't.
  const Case cases[] = {
      {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"one\ntwo", "one\ntwo"},
  };
  for (const Case& c : cases) {
    OpenComments open(c.comment);
    open.dialog.OnCommand(IDOK);
    EXPECT_EQ(open.dialog.GetText(), c.afterOk);
  }
}

TEST(ImageComments, OkCutsLongTextsBetweenCharacters) {
  struct Case {
    std::string typed;
    // Length in UTF-8 bytes of the part of typed that must survive.
    size_t keptBytes;
  };
  const std::string euro = "\xe2\x82\xac";  // three bytes
  // The limit is 19999 bytes. In the last case each é takes two bytes, so 19999 would halve one;
  // 9999 whole ones fit, which makes 19998.
  const Case cases[] = {
      {std::string(25000, 'x'), 19999},
      {std::string(19999, 'x'), 19999},
      {std::string(19998, 'x') + euro, 19998},  // the euro sign would straddle the cut
      {std::string(19996, 'x') + euro, 19999},  // it ends exactly at the cut
      {[] {
         std::string text;
         for (int i = 0; i < 10000; ++i) text += "\xc3\xa9";  // 20000 bytes of é
         return text;
       }(),
       19998},
  };
  for (const Case& c : cases) {
    OpenComments open("");
    open.edit->setPlainText(QString::fromStdString(c.typed));
    open.dialog.OnCommand(IDOK);
    EXPECT_EQ(open.dialog.GetText(), c.typed.substr(0, c.keptBytes)) << c.typed.size();
  }
}

TEST(ImageComments, ResizingStretchesTheEditAndMovesTheButtons) {
  OpenComments open("text");
  QWidget* edit = open.edit;
  QWidget* ok = open.dialog.GetItem(IDOK);
  QWidget* cancel = open.dialog.GetItem(IDCANCEL);
  QWidget* hidden = open.dialog.GetItem(ImageComments::kMakeDefault);
  // Positions are relative to the parent, so only the layout can change them, not where the window
  // stands on the screen.
  const QRect editBefore = edit->geometry();
  const QPoint okBefore = ok->pos(), cancelBefore = cancel->pos(), hiddenBefore = hidden->pos();
  QWidget* window = open.dialog.GetWindow();
  window->resize(window->width() + 60, window->height() + 40);
  QCoreApplication::processEvents();
  // The edit keeps its top left corner and takes up all the growth. OK and Cancel keep their
  // distance from the lower right corner, while the hidden button stays at the left and only moves
  // down.
  EXPECT_EQ(edit->pos(), editBefore.topLeft());
  EXPECT_EQ(edit->size(), editBefore.size() + QSize(60, 40));
  EXPECT_EQ(ok->pos(), okBefore + QPoint(60, 40));
  EXPECT_EQ(cancel->pos(), cancelBefore + QPoint(60, 40));
  EXPECT_EQ(hidden->pos(), hiddenBefore + QPoint(0, 40));
}

TEST(ImageComments, CutAtCharacterBoundaryNeverSplitsASequence) {
  struct Case {
    std::string text;
    size_t maxBytes;
    std::string expected;
  };
  // When the byte after the cut continues a character, the cut has to move back to that
  // character's start. In "a\xc3\xa9" with 2 bytes it falls before \xa9 and goes back to 1,
  // leaving "a"; the four-byte character cut at 3 goes back to 0, leaving nothing.
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"a\xc3\xa9", 2, "a"},          // é split after its lead byte
      {"a\xc3\xa9", 3, "a\xc3\xa9"},  // é whole
      {"\xf0\x9f\x8c\x80z", 3, ""},   // a four-byte character cut anywhere inside
      {"\xf0\x9f\x8c\x80z", 4, "\xf0\x9f\x8c\x80"},
      {"ab\xe2\x82\xac", 4, "ab"},
      {"", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CutAtCharacterBoundary(c.text, c.maxBytes), c.expected)
        << c.text << " " << c.maxBytes;
}

TEST(ImageComments, CommentsInAnOlderCodePageShowAsWindows1252) {
  struct Case {
    std::string comment;
    QString shown;
  };
  // A lone \xe9 or \x80 isn't valid UTF-8, which is what marks the older comments. \x80, \x93 and
  // \x94 tell Windows-1252 from Latin-1, which has control codes there instead of the euro sign
  // and curly quotes.
  const Case cases[] = {
      {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},  // UTF-8 stays
      {"caf\xe9", QString::fromUtf8("caf\xc3\xa9")},      // Latin-1 range
      {"\x80 5", QString::fromUtf8("\xe2\x82\xac 5")},    // the euro sign of 1252
      {"\x93q\x94", QString::fromUtf8("\xe2\x80\x9cq\xe2\x80\x9d")},
  };
  for (const Case& c : cases) EXPECT_EQ(CommentToText(c.comment), c.shown) << c.comment;
}

TEST(ImageCommentsOnADesktop, ShowsTheCommentAboveItsButtons) {
  const char* display = std::getenv("KELVANE_TEST_DISPLAY");
  // The null test comes first because a std::string can't be built from a null pointer.
  if (!display || std::string(display) != "x11") GTEST_SKIP() << "needs an X server";
  OpenComments open("Seahorse valley, second try.\nThe spiral at the upper left.");
  QWidget* window = open.dialog.GetWindow();
  window->move(30, 30);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ASSERT_TRUE(WaitUntilShownOnScreen(window));
  // Window 0 means the whole screen, so the global coordinates worked out below serve directly as
  // pixel positions in the picture.
  const QImage shot = window->screen()->grabWindow(0).toImage();
  // Saved ahead of the layout checks, so the picture is there to look at when one of them fails.
  ASSERT_TRUE(shot.save(COMMENTS_SCREENSHOT));
  const auto global = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  const QRect client = global(window);
  const QRect edit = global(open.edit);
  const QRect ok = global(open.dialog.GetItem(IDOK));
  const QRect cancel = global(open.dialog.GetItem(IDCANCEL));
  for (const QRect& part : {edit, ok, cancel}) EXPECT_TRUE(client.contains(part));
  // QRect's bottom() and right() name the last row and column inside, so parts that touch without
  // overlapping still pass.
  EXPECT_LT(edit.bottom(), ok.top());
  EXPECT_LT(ok.right(), cancel.left());
  // The text is drawn: the edit shows more than its background.
  std::set<QRgb> colours;
  // Looks at the top third, where the two lines begin, and stays two pixels inside to keep off the
  // frame.
  for (int y = edit.top() + 2; y < edit.top() + edit.height() / 3; ++y)
    for (int x = edit.left() + 2; x < edit.right() - 2; ++x) colours.insert(shot.pixel(x, y));
  // Background and one further colour, such as a caret's, would not be enough.
  EXPECT_GT(colours.size(), 2u);
}

}  // namespace
}  // namespace app

/*
 * Drives the help window over a small help folder written for each test, using real mouse clicks
 * and shortcut keys. ShowHelpPage opens the single window or reuses it, and the tests then find it
 * through HelpWindow::Instance. A link ends in one of three ways: a page shown in the window, a
 * web address handed to the desktop, or a message. The fixture records the last two, so each test
 * can check that nothing took a wrong way.
 */
#include "framework/ui/HelpWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <filesystem>

#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "framework/ui/VarlowDialog.h"

namespace framework::ui {
namespace {

// The title matters to the tests, since the window takes its own title from it.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title><link rel=\"stylesheet\" href=\"style.css\"></head><body>" + body +
         "</body></html>";
}

// Takes the web addresses the desktop would be asked to open.
class WebRecorder : public QObject {
  Q_OBJECT
 public:
  // "file" is taken as well, so a local page handed to the desktop by mistake would show up in
  // opened instead of starting a program.
  WebRecorder() {
    for (const char* scheme : {"http", "https", "file"})
      QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  // URL handlers are registered for the whole process, so each scheme is given back when the
  // fixture ends.
  ~WebRecorder() override {
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  QList<QUrl> opened;
 public slots:
  // Qt finds this slot by the string "Open" given in the constructor, so a rename here compiles
  // but breaks the recording.
  void Open(const QUrl& url) { opened.append(url); }
};

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "help/html");
    WriteFileText(folder_ / "help/style.css", "body { color: #102030; }");
    WriteFileText(folder_ / "help/index.htm",
                  Page("Contents",
                       "<h1>Contents</h1><p><a href=\"html/Second.htm\">second</a> "
                       "<a href=\"html/Second.htm#keys\">keys</a> "
                       "<a href=\"html/Missing.htm\">missing</a> "
                       "<a href=\"../outside.htm\">outside</a> "
                       "<a href=\"https://example.org/page\">web</a> "
                       "<a href=\"mailto:someone@example.org\">mail</a></p>"));
    WriteFileText(folder_ / "help/html/Second.htm",
                  Page("Second page",
                       "<p><a href=\"../index.htm\">back home</a></p>"
                       "<h2 id=\"keys\">Keys</h2>"));
    // This page exists, beside the help folder and not in it. A refusal of the "outside" link
    // therefore comes from where the page lies, not from a missing file.
    WriteFileText(folder_ / "outside.htm", Page("Outside", "<p>not help</p>"));
    help_ = folder_ / "help";
  }
  // Runs before the fixture's members are destroyed, so the window closes while its settings
  // store, messages and folder still exist.
  void TearDown() override { CloseHelpWindow(); }

  // Clicks the link with that text as the mouse does: through the window
  // system's queue, where a window a modal dialog blocks loses the click.
  static void ClickLink(QTextBrowser* browser, const QString& text) {
    // find takes the first match in the page, so the text must not occur earlier than the link. A
    // failed assertion here leaves only this helper; the calling test goes on.
    const QTextCursor found = browser->document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor inside(found);
    // One character in, the cursor stands between two letters of the link, not on its edge where a
    // click could miss.
    inside.setPosition(found.selectionStart() + 1);
    const QPoint point = browser->cursorRect(inside).center();
    QWidget* window = browser->window();
    ASSERT_NE(window->windowHandle(), nullptr);
    // cursorRect counts from the viewport, but the click goes to the native window, so the point
    // is mapped from one to the other.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      browser->viewport()->mapTo(window, point));
  }

  // Gives the file name and any fragment, such as "Second.htm#keys", and leaves out the folder.
  // "(none)" lets a comparison fail readably when no window is open.
  static std::string Shown() {
    HelpWindow* help = HelpWindow::Instance();
    if (!help) return "(none)";
    const QUrl source = help->Source();
    return QFileInfo(source.toLocalFile()).fileName().toStdString() +
           (source.hasFragment() ? "#" + source.fragment().toStdString() : "");
  }

  TempFolder folder_{"help"};
  std::string help_;
  TestSettingsStore store_;
  ScriptedUserMessages messages_;
  WebRecorder desktop_;
};

TEST_F(HelpWindowTest, OpensThePageAskedForAndTitlesItselfByThePage) {
  // An empty page name stands for index.htm.
  ASSERT_TRUE(ShowHelpPage(help_, "", nullptr));
  HelpWindow* help = HelpWindow::Instance();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(Shown(), "index.htm");
  EXPECT_EQ(help->windowTitle(), "Contents");
  EXPECT_TRUE(help->Browser()->toPlainText().contains("second"));

  // Asked again, the same window shows the next page.
  ASSERT_TRUE(ShowHelpPage(help_, "html/Second.htm#keys", nullptr));
  EXPECT_EQ(HelpWindow::Instance(), help);
  EXPECT_EQ(Shown(), "Second.htm#keys");
  EXPECT_EQ(help->windowTitle(), "Second page");
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(HelpWindowTest, LinksBackForwardAndContentsFollowTheHistory) {
  ASSERT_TRUE(ShowHelpPage(help_, "", nullptr));
  HelpWindow* help = HelpWindow::Instance();
  QTextBrowser* browser = help->Browser();
  // The first page has nothing before it in the history.
  EXPECT_FALSE(help->BackAction()->isEnabled());

  ClickLink(browser, "second");
  EXPECT_EQ(Shown(), "Second.htm");
  EXPECT_TRUE(help->BackAction()->isEnabled());
  ClickLink(browser, "back home");
  EXPECT_EQ(Shown(), "index.htm");
  // The history is now index, Second, index, Second#keys. One step back must reach the second
  // index entry, and the step forward must bring back the fragment too.
  ClickLink(browser, "keys");
  EXPECT_EQ(Shown(), "Second.htm#keys");

  // The keys of the tool bar, as the window's shortcuts.
  QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Shown(), "index.htm");
  EXPECT_TRUE(help->ForwardAction()->isEnabled());
  QTest::keyClick(browser, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Shown(), "Second.htm#keys");
  help->HomeAction()->trigger();
  EXPECT_EQ(Shown(), "index.htm");
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(HelpWindowTest, LinksThatLeaveTheHelpAreRefusedOrGoToTheBrowser) {
  ASSERT_TRUE(ShowHelpPage(help_, "", nullptr));
  QTextBrowser* browser = HelpWindow::Instance()->Browser();
  // Messages about links name the resolved path, so the expected text resolves it as well; the
  // temporary folder may lie behind a symbolic link. A page asked for through ShowHelpPage is
  // reported with the folder as it was given.
  const std::string folder = std::filesystem::canonical(help_).string();

  ClickLink(browser, "web");
  // The web link must reach the desktop without a message; the three links after it must do the
  // opposite.
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("https://example.org/page")});
  EXPECT_TRUE(messages_.shown.empty());

  ClickLink(browser, "missing");
  ClickLink(browser, "outside");
  ClickLink(browser, "mail");
  EXPECT_EQ(messages_.Texts(),
            (std::vector<std::string>{
                "The help page '" + folder + "/html/Missing.htm' could not be found.",
                "The help page '" + std::filesystem::canonical(folder_.Path()).string() +
                    "/outside.htm' could not be found.",
                "The link 'mailto:someone@example.org' cannot be opened."}));
  // Nothing but the web address reached the desktop, and the page stayed.
  EXPECT_EQ(desktop_.opened.size(), 1);
  EXPECT_EQ(Shown(), "index.htm");
}

TEST_F(HelpWindowTest, AMissingPageOrFolderIsSaidAndOpensNoWindow) {
  const struct {
    std::string folder, page, path;
  } cases[] = {
      {help_, "html/Nothing.htm", help_ + "/html/Nothing.htm"},
      {folder_ / "nohelp", "", folder_ / "nohelp/index.htm"},
      {"", "", "/index.htm"},
  };
  for (const auto& c : cases) {
    // Messages pile up in the recorder, so each row starts from an empty list.
    messages_.shown.clear();
    EXPECT_FALSE(ShowHelpPage(c.folder, c.page, nullptr)) << c.path;
    EXPECT_EQ(messages_.Texts(),
              std::vector<std::string>{"The help page '" + c.path + "' could not be found."});
    EXPECT_EQ(HelpWindow::Instance(), nullptr);
  }
  // An open window keeps its page when the next one is missing.
  ASSERT_TRUE(ShowHelpPage(help_, "html/Second.htm", nullptr));
  // The page is checked before the window changes, so a failed request leaves the reader where
  // they were.
  EXPECT_FALSE(ShowHelpPage(help_, "html/Nothing.htm", nullptr));
  EXPECT_EQ(Shown(), "Second.htm");
}

TEST_F(HelpWindowTest, KeepsItsPlaceAcrossOpenings) {
  ASSERT_TRUE(ShowHelpPage(help_, "", nullptr));
  HelpWindow::Instance()->move(120, 90);
  HelpWindow::Instance()->resize(500, 400);
  HelpWindow::Instance()->close();
  // The closed window is deleted by a deferred event. No event loop runs here, so the event is
  // delivered by hand; without it Instance would still find the old window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(HelpWindow::Instance(), nullptr);

  ASSERT_TRUE(ShowHelpPage(help_, "", nullptr));
  EXPECT_EQ(HelpWindow::Instance()->size(), QSize(500, 400));
  // move places the frame and resize sets the area inside it, so the position is compared with
  // frameGeometry and the size with size.
  EXPECT_EQ(HelpWindow::Instance()->frameGeometry().topLeft(), QPoint(120, 90));
}

TEST_F(HelpWindowTest, WorksWhileAModalDialogIsUp) {
  QDialog dialog;
  dialog.resize(200, 100);
  std::string shownInside;
  // The zero timer fires once exec runs its event loop, when the dialog is already modal.
  QTimer::singleShot(0, &dialog, [&] {
    // Help asked for from the modal dialog, then a link clicked in it.
    if (ShowHelpPage(help_, "", &dialog)) {
      // The click needs a native window that is already on the screen.
      EXPECT_TRUE(QTest::qWaitForWindowExposed(HelpWindow::Instance()));
      ClickLink(HelpWindow::Instance()->Browser(), "second");
    }
    shownInside = Shown();
    // This must be reached on each path, or exec would not return. If help fails to open,
    // shownInside is "(none)" and the test fails after the dialog has closed.
    dialog.reject();
  });
  dialog.exec();
  EXPECT_EQ(shownInside, "Second.htm");
}

}  // namespace
}  // namespace framework::ui

#include "HelpWindowTest.moc"

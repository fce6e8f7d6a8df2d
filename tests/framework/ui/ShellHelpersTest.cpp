#include "framework/ui/ShellHelpers.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cerrno>

#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "UiTestApplication.h"

namespace framework::ui {
namespace {

// Takes what the desktop would be asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

TEST(OpenWithShell, OpensFilesAndWebAddressesAndNothingElse) {
  UiTestApplication();
  UrlRecorder recorder;
  for (const char* scheme : {"file", "http", "https"}) {
    QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
  }
  ScriptedUserMessages messages;
  const QString here = QDir::currentPath();
  const struct {
    const char* target;
    QUrl url;
  } cases[] = {
      {"/docs/a b#1.kv", QUrl::fromLocalFile("/docs/a b#1.kv")},
      {"movie.kvz", QUrl::fromLocalFile(here + "/movie.kvz")},
      {"https://example.org/whybuykv/releasenotes.htm",
       QUrl("https://example.org/whybuykv/releasenotes.htm")},
      {"HTTP://example.org/", QUrl("http://example.org/")},
      // Any other scheme is a file name, so outside text cannot pick a
      // handler program of its own.
      {"javascript:alert(1)", QUrl::fromLocalFile(here + "/javascript:alert(1)")},
      {"ftp://example.org/x", QUrl::fromLocalFile(here + "/ftp:/example.org/x")},
  };
  for (const auto& c : cases) {
    recorder.opened.clear();
    EXPECT_TRUE(OpenWithShell(nullptr, c.target)) << c.target;
    EXPECT_EQ(recorder.opened, QList<QUrl>{c.url}) << c.target;
  }
  EXPECT_TRUE(messages.shown.empty());

  recorder.opened.clear();
  EXPECT_FALSE(OpenWithShell(nullptr, ""));
  EXPECT_FALSE(OpenWithShell(nullptr, nullptr));
  EXPECT_TRUE(recorder.opened.isEmpty());
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{"Cannot open a file or page: none was named.",
                                      "Cannot open a file or page: none was named."}));
  for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
}

// The test platform has no desktop to open anything with: the message names
// what was not opened and why, in the user's terms.
TEST(OpenWithShell, SaysWhatCouldNotBeOpenedAndWhy) {
  UiTestApplication();
  ScriptedUserMessages messages;
  TempFolder folder;
  WriteFileText(folder / "deep.avi", "a movie");
  WriteFileText(folder / "notes", "no extension");
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      {folder / "deep.avi",
       "Cannot open '" + (folder / "deep.avi") + "'.\nNo program on this desktop opens AVI files."},
      {folder / "notes", "Cannot open '" + (folder / "notes") +
                             "'.\nNo program on this desktop opens files of this kind."},
      {folder / "gone.png", "Cannot open '" + (folder / "gone.png") + "'.\nFile does not exist."},
      {"https://example.org/zoommovies/",
       "Cannot open 'https://example.org/zoommovies/'.\nNo program on this desktop opens web "
       "pages."},
  };
  for (const auto& c : cases) {
    messages.shown.clear();
    EXPECT_FALSE(OpenWithShell(nullptr, c.target.c_str()));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
  }
}

TEST(ShowLastErrorBox, ShowsTheSystemErrorCode) {
  UiTestApplication();
  ScriptedUserMessages messages;
  errno = ENOENT;
  ShowLastErrorBox("SelectBitmap failed.");
  errno = EACCES;
  ShowLastErrorBox(nullptr);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"SelectBitmap failed.\nError code is 2.",
                                                        "Error code 13 encountered."}));
  EXPECT_EQ(messages.shown[0].buttons, MessageButtons::kOk);
}

TEST(PumpMessages, HandlesWaitingEventsThenRunsTheIdleHandlerTwice) {
  UiTestApplication();
  ClearQuitRequested();
  std::vector<int> idleCounts;
  bool timerRan = false;
  SetIdleHandler([&](int count) {
    // Events are handled before the idle work.
    EXPECT_TRUE(timerRan);
    idleCounts.push_back(count);
  });
  QTimer::singleShot(0, [&] { timerRan = true; });
  EXPECT_FALSE(PumpMessages());
  EXPECT_EQ(idleCounts, (std::vector<int>{0, 1}));
  SetIdleHandler(nullptr);
}

TEST(PumpMessages, SaysWhenTheProgramWasAskedToQuit) {
  QApplication& app = UiTestApplication();
  ClearQuitRequested();
  int idleRuns = 0;
  SetIdleHandler([&](int) { ++idleRuns; });
  // A long render on the user-interface thread, asked to quit meanwhile by
  // the usual means: it sees the request, and the main loop still ends.
  bool stopped = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    for (int row = 0; row < 1000 && !stopped; ++row) stopped = PumpMessages();
  });
  QTimer failsafe;
  failsafe.setSingleShot(true);
  QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  failsafe.start(5000);
  EXPECT_EQ(app.exec(), 0);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(idleRuns, 0);
  // Once asked, every later pump says so too.
  EXPECT_TRUE(PumpMessages());
  ClearQuitRequested();
  SetIdleHandler(nullptr);
}

// A window that will not close, as the main window does when the user
// cancels its "save changes?" question.
class RefusesToClose : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(PumpMessages, AQuitThatAWindowRefusesStopsNothing) {
  QApplication& app = UiTestApplication();
  ClearQuitRequested();
  WatchForQuit();
  RefusesToClose window;
  window.show();
  bool stopped = true;
  QTimer::singleShot(0, [&] {
    QCoreApplication::quit();
    // The program goes on, and so does long work started afterwards.
    stopped = PumpMessages();
    QCoreApplication::exit(3);
  });
  EXPECT_EQ(app.exec(), 3);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(stopped);
  EXPECT_FALSE(QuitRequested());
  ClearQuitRequested();
}

}  // namespace
}  // namespace framework::ui

#include "ShellHelpersTest.moc"

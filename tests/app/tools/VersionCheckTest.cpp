/*
 * Tests the check for a newer program version, first through the functions that judge a page, word
 * the messages and choose the server, then through whole VersionCheck runs against a small web
 * server in the same process. The fixture stores that server's address in the settings, permits
 * plain HTTP to loopback and catches the https pages a check would open. A test sets the server's
 * answer and the user's reply, runs a check, then reads back the request, the messages and the
 * opened addresses. Server and check both live on the test's thread, so they advance only while
 * its event loop runs.
 */
#include "app/tools/VersionCheck.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <deque>

#include "ScriptedUserMessages.h"
#include "TestSettingsStore.h"
#include "framework/SettingsKeys.h"

using namespace app::tools;

namespace app {
namespace {

using Answer = VersionVerdict::Answer;
using framework::ui::MessageAnswer;

TEST(VersionCheck, ThePageStartChoosesBetweenTheTwoQuestions) {
  struct Case {
    std::string page;
    Answer answer;
    double latest;
  };
  // The program's own version is 2.25, so an equal number is not newer. With 98 blanks the 99-byte
  // limit still lets in the "3" of "3.0", which reads as 3; with 99 blanks no digit is left.
  const Case cases[] = {
      {"2.3", Answer::kNewer, 2.3},
      {"  2.5 is out now", Answer::kNewer, 2.5},
      {"2.25", Answer::kNotNewer, 2.25},
      {"1.9\n", Answer::kNotNewer, 1.9},
      {"abc 3.0", Answer::kUnreadable, 0},
      {"", Answer::kUnreadable, 0},
      {"inf", Answer::kUnreadable, 0},
      {"nan", Answer::kUnreadable, 0},
      {"1e999", Answer::kUnreadable, 0},
      // Only the first 99 bytes count.
      {std::string(98, ' ') + "3.0" + std::string(49, ' '), Answer::kNewer, 3.0},
      {std::string(99, ' ') + "3.0", Answer::kUnreadable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const VersionVerdict verdict = JudgeVersionPage(c.page);
    EXPECT_EQ(verdict.answer, c.answer);
    // An unreadable page has no version to compare, so the 0 in those rows is never checked.
    if (c.answer != Answer::kUnreadable) {
      EXPECT_DOUBLE_EQ(verdict.latest, c.latest);
    }
  }
  // Versions are worded with two decimals: 2.3 is shown as 2.30.
  EXPECT_EQ(NewerVersionMessage(2.3),
            "A newer version of Kel Vane is available from https://www.varlowsoftware.com\nThe "
            "current version is 2.25 and the new version is 2.30.\nWould you like to download the "
            "new version?");
  EXPECT_EQ(NoNewerVersionMessage(),
            "No new version of Kel Vane is available. The current version is 2.25.\n");
}

TEST(VersionCheck, OnlyHttpsServersAreAsked) {
  TestSettingsStore settings;
  EXPECT_EQ(VersionCheck::PageAddress("https://updates.example.org/"),
            "https://updates.example.org/latestversion.htm");
  // An empty result means refused. The loopback address is refused here too, because only the
  // fixture below switches that exception on.
  for (const char* refused : {"http://updates.example.org", "ftp://updates.example.org",
                              "https://user@updates.example.org", "https://", "no address",
                              "https://updates.example.org/?page=", "http://127.0.0.1:8080"}) {
    EXPECT_EQ(VersionCheck::PageAddress(refused), "") << refused;
  }
  EXPECT_EQ(UpdateServerAddress(), kMakerAddress);
  auto key = framework::CreateSettingsKey("VariousSettings");
  // A stored address that is refused falls back to the maker's address instead of leaving the
  // check without a server.
  framework::WriteSettingText(key.get(), "UpdateServer", "http://updates.example.org");
  EXPECT_EQ(UpdateServerAddress(), kMakerAddress);
  framework::WriteSettingText(key.get(), "UpdateServer", "https://mirror.example.org");
  EXPECT_EQ(UpdateServerAddress(), "https://mirror.example.org");
}

// A web server on 127.0.0.1 that answers every request with one page, or
// never answers at all.
class LoopbackServer {
 public:
  LoopbackServer() {
    // No port is given, so the system picks a free one, which Address() reads back.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // One newConnection signal may stand for several waiting connections, so they are taken
      // until none is left.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          request += socket->readAll().toStdString();
          // A request can arrive in pieces; the blank line that ends its headers shows that it is
          // whole.
          if (request.find("\r\n\r\n") == std::string::npos || silent) return;
          const std::string answer = "HTTP/1.1 " + status +
                                     "\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body;
          socket->write(answer.data(), qint64(answer.size()));
          // Qt closes the socket only after the pending bytes are written, so the answer is not
          // cut short.
          socket->disconnectFromHost();
        });
      }
    });
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }

  // These are read when a request arrives, so a test can change them between checks.
  std::string status = "200 OK";
  std::string body;
  bool silent = false;
  std::string request;

 private:
  QTcpServer server_;
};

class OpenedPages : public QObject {
  Q_OBJECT
 public:
  // QDesktopServices calls the handler by its name through the meta-object, so the method must
  // stay invokable and match the "open" given in the fixture.
  Q_INVOKABLE void open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
  std::vector<std::string> urls;
};

class VersionCheckAgainstAServer : public ::testing::Test {
 protected:
  VersionCheckAgainstAServer() {
    // The permission and the URL handler are global to the process; the destructor takes both
    // back, before the handler object is destroyed.
    VersionCheck::AllowLoopbackHttpForTests(true);
    QDesktopServices::setUrlHandler("https", &opened, "open");
    auto key = framework::CreateSettingsKey("VariousSettings");
    framework::WriteSettingText(key.get(), "UpdateServer", server.Address());
  }
  ~VersionCheckAgainstAServer() override {
    QDesktopServices::unsetUrlHandler("https");
    VersionCheck::AllowLoopbackHttpForTests(false);
  }
  // Runs a check to its end (and the question a quiet one posts).
  void Check(bool interactive) {
    VersionCheck check(&window);
    check.Start(interactive);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !check.IsRunning(); }, 5000));
    // Posted events die with their receiver, so the quiet check's question has to be delivered
    // before check goes out of scope.
    QCoreApplication::sendPostedEvents(&check);
  }

  TestSettingsStore settings;
  LoopbackServer server;
  OpenedPages opened;
  QWidget window;
  ScriptedUserMessages messages;
};

TEST_F(VersionCheckAgainstAServer, InteractiveChecksAnswerEveryOutcome) {
  const std::string unreadable = kVersionUnreadableMessage;
  struct Case {
    const char* status;
    std::string body;
    MessageAnswer answer;
    std::string message;
    bool opensNotes;
  };
  // The 404 row holds a newer number to show that the status outweighs the body. Of the 150 sevens
  // only the first 99 count, and the message must show that number.
  const Case cases[] = {
      {"200 OK", "2.3", MessageAnswer::kYes, NewerVersionMessage(2.3), true},
      {"200 OK", "2.3", MessageAnswer::kNo, NewerVersionMessage(2.3), false},
      {"200 OK", "1.9", MessageAnswer::kOk, NoNewerVersionMessage(), false},
      {"200 OK", "<html>moved</html>", MessageAnswer::kOk, unreadable, false},
      {"404 Not Found", "9.9", MessageAnswer::kOk, unreadable, false},
      {"200 OK", std::string(150, '7'), MessageAnswer::kYes,
       NewerVersionMessage(std::stod(std::string(99, '7'))), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server.status = c.status;
    server.body = c.body;
    // The server appends to request across connections, so it is emptied to let the prefix test
    // below see this check's request alone.
    server.request.clear();
    opened.urls.clear();
    messages.shown.clear();
    messages.Answer(c.answer);
    Check(true);
    EXPECT_EQ(server.request.rfind("GET /latestversion.htm HTTP/1.1\r\n", 0), 0u) << server.request;
    ASSERT_EQ(messages.Texts(), std::vector<std::string>{c.message});
    // The notes open at the maker's address, not at the server that was asked, and only after Yes.
    EXPECT_EQ(opened.urls, c.opensNotes ? std::vector<std::string>{std::string(kMakerAddress) +
                                                                   kReleaseNotesPage}
                                        : std::vector<std::string>{});
  }
}

TEST_F(VersionCheckAgainstAServer, QuietChecksSpeakOnlyOfANewerVersion) {
  for (const char* body : {"2.25", "garbage"}) {
    server.body = body;
    Check(false);
    EXPECT_TRUE(messages.shown.empty()) << body;
  }
  server.status = "404 Not Found";
  server.body = "9.9";
  Check(false);
  EXPECT_TRUE(messages.shown.empty());

  server.status = "200 OK";
  server.body = "3.0";
  messages.Answer(MessageAnswer::kNo);
  Check(false);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{NewerVersionMessage(3.0)});
  EXPECT_TRUE(opened.urls.empty());
}

// The network stack (the manager with its thread) costs memory for the life
// of the program once made: it is made for each check and goes with its end.
TEST_F(VersionCheckAgainstAServer, TheNetworkStackLivesOnlyWhileACheckRuns) {
  server.body = "1.0";
  VersionCheck check(&window);
  const auto managers = [&check] {
    // An object given to deleteLater() stays a child until its deferred delete is delivered, so
    // these are flushed before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return check.findChildren<QNetworkAccessManager*>().size();
  };
  EXPECT_EQ(managers(), 0);
  // The second round shows that a finished check can start again with a new manager.
  for (int round = 0; round < 2; ++round) {
    check.Start(false);
    EXPECT_EQ(managers(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !check.IsRunning(); }, 5000));
    EXPECT_EQ(managers(), 0);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(VersionCheckAgainstAServer, AServerThatNeverAnswersTimesOutWhileTheWindowsStayAlive) {
  server.silent = true;
  VersionCheck check(&window);
  // The default is checked before the test shortens it.
  EXPECT_EQ(check.timeoutMs, 10000);
  check.timeoutMs = 300;  // the same path, sooner
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  check.Start(true);
  EXPECT_TRUE(check.IsRunning());
  // A second request while the first waits joins it.
  check.Start(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !check.IsRunning(); }, 5000));
  // In 300 ms a 10 ms timer could tick about 30 times; asking for 5 leaves room for a slow
  // machine.
  EXPECT_GE(ticks, 5);  // events went on being handled meanwhile
  // One message for two requests: the quiet one neither adds its own nor silences the interactive
  // one.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{kVersionUnreadableMessage});
}

}  // namespace
}  // namespace app

#include "VersionCheckTest.moc"

#include "app/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace app {
namespace {

// Runs the event loop until done() or the time is up.
bool SpinUntil(const std::function<bool()>& done, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class SingleInstanceTest : public testing::Test {
 protected:
  SingleInstanceTest()
      : folder_("instance"),
        name_(QString::fromStdString(folder_.Path() + "/instance")),
        server_([this](const std::string& path) { opened_.push_back(path); }) {}

  // Sends raw bytes as a peer would and reports what came back once the
  // listener closed the connection.
  QByteArray SendRaw(const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    EXPECT_TRUE(socket.waitForConnected(2000));
    socket.write(bytes);
    socket.flush();
    QByteArray answer;
    SpinUntil([&] {
      answer += socket.readAll();
      return socket.state() == QLocalSocket::UnconnectedState;
    });
    answer += socket.readAll();
    // Opens are delivered from the event loop after the answer.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return answer;
  }

  TempFolder folder_;
  QString name_;
  std::vector<std::string> opened_;
  SingleInstanceServer server_;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsPathOverAndEndsWithZero) {
  // The program's private runtime folder, where the second start looks.
  const std::string run = folder_.Path() + "/run";
  ASSERT_EQ(0, ::mkdir(run.c_str(), 0700));
  ASSERT_EQ(0, ::mkdir((run + "/kelvane").c_str(), 0700));
  ASSERT_TRUE(server_.Listen(QString::fromStdString(run + "/kelvane/instance")));

  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(run));
  second.setProcessEnvironment(environment);
  second.setWorkingDirectory(QString::fromStdString(folder_.Path()));
  second.start(KELVANE_PROGRAM, {"-nologo", "picture one.kv", "/b.kv"});
  ASSERT_TRUE(SpinUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  SpinUntil([&] { return opened_.size() >= 2; }, 2000);
  EXPECT_EQ(opened_, (std::vector<std::string>{folder_.Path() + "/picture one.kv", "/b.kv"}));
}

TEST_F(SingleInstanceTest, HandOverWithoutListenerSaysNoInstance) {
  EXPECT_EQ(HandOverPaths(name_, {"/a.kv"}, 500), HandOverResult::kNoInstance);
}

TEST_F(SingleInstanceTest, WellFormedRequestIsAcknowledgedAndOpened) {
  ASSERT_TRUE(server_.Listen(name_));
  const std::string path = "/data/" + std::string(3000, 'n') + ".kv";
  EXPECT_EQ(SendRaw(EncodeOpenRequest(path)), QByteArray(1, kAcknowledge));
  EXPECT_EQ(opened_, std::vector<std::string>{path});
}

QByteArray Framed(const QByteArray& body, quint32 length) {
  QByteArray header(4, '\0');
  qToBigEndian<quint32>(length, header.data());
  return header + body;
}

TEST_F(SingleInstanceTest, MalformedOrOversizedRequestsAreRefusedUnanswered) {
  ASSERT_TRUE(server_.Listen(name_));
  const QByteArray tooLong = QByteArray("open\n/") + QByteArray(kMaxRequestBytes, 'x');
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"other command", Framed("opan\n/a.kv", 10)},
      {"relative path", Framed("open\na.kv", 9)},
      {"empty path", Framed("open\n", 5)},
      {"NUL in path", Framed(QByteArray("open\n/a\0b", 9), 9)},
      {"invalid UTF-8", Framed("open\n/\xff\xfe.kv", 10)},
      {"more than announced", Framed("open\n/a.kvEXTRA", 10)},
      {"zero length", Framed("", 0)},
      {"oversized announced", Framed("open\n/a.kv", quint32(kMaxRequestBytes + 1))},
      {"oversized body", Framed(tooLong, quint32(tooLong.size()))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SendRaw(c.bytes), QByteArray()) << c.name;
  }
  EXPECT_TRUE(opened_.empty());
}

TEST_F(SingleInstanceTest, PeerOfAnotherUserIsRefused) {
  server_.SetExpectedUid(geteuid() + 1);
  ASSERT_TRUE(server_.Listen(name_));
  EXPECT_EQ(SendRaw(EncodeOpenRequest("/a.kv")), QByteArray());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(SingleInstanceTest, SocketLeftByADeadInstanceIsReplaced) {
  // A bound socket file that nobody listens on any more.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = name_.toStdString();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ::close(fd);
  ASSERT_TRUE(server_.Listen(name_));
  EXPECT_EQ(SendRaw(EncodeOpenRequest("/a.kv")), QByteArray(1, kAcknowledge));
}

TEST_F(SingleInstanceTest, SecondListenerOnALiveSocketFails) {
  ASSERT_TRUE(server_.Listen(name_));
  SingleInstanceServer other([](const std::string&) {});
  EXPECT_FALSE(other.Listen(name_));
  EXPECT_EQ(SendRaw(EncodeOpenRequest("/a.kv")), QByteArray(1, kAcknowledge));
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "app/shell/SingleInstance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "TempFolder.h"

using namespace app::shell;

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

sockaddr_un AddressOf(const QString& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = name.toStdString();
  EXPECT_LT(path.size(), sizeof address.sun_path);
  std::copy(path.begin(), path.end(), address.sun_path);
  return address;
}

// A connection that sends nothing, made without waiting: its descriptor, or -1
// when the listener's queue is full or nobody listens.
int ConnectIdle(const QString& name) {
  const sockaddr_un address = AddressOf(name);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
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
  const sockaddr_un address = AddressOf(name_);
  ASSERT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  ::close(fd);
  ASSERT_TRUE(server_.Listen(name_));
  EXPECT_EQ(SendRaw(EncodeOpenRequest("/a.kv")), QByteArray(1, kAcknowledge));
}

// The socket file's identity, or nothing when there is none.
std::optional<std::tuple<dev_t, ino_t, long, long>> SocketFile(const QString& name) {
  struct stat status {};
  if (lstat(name.toStdString().c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
    return std::nullopt;
  return std::make_tuple(status.st_dev, status.st_ino, long(status.st_ctim.tv_sec),
                         long(status.st_ctim.tv_nsec));
}

// Opens up to count connections to name that never send anything, as fast as
// the system queues them, and waits until the listener has closed every one;
// returns how many were connected.
int FloodWithIdleConnections(const QString& name, int count) {
  std::vector<pollfd> open;
  for (int i = 0; i < count; ++i) {
    const int fd = ConnectIdle(name);
    if (fd >= 0) open.push_back({fd, POLLIN, 0});
  }
  const int connected = int(open.size());
  QDeadlineTimer deadline(30000);
  while (!open.empty() && !deadline.hasExpired()) {
    if (::poll(open.data(), open.size(), 100) <= 0) continue;
    for (size_t i = open.size(); i-- > 0;) {
      char byte;
      if (open[i].revents != 0 && ::read(open[i].fd, &byte, 1) <= 0) {
        ::close(open[i].fd);
        open.erase(open.begin() + std::ptrdiff_t(i));
      }
    }
  }
  EXPECT_TRUE(open.empty()) << open.size() << " idle connections were never closed";
  for (const pollfd& entry : open) ::close(entry.fd);
  return connected;
}

TEST_F(SingleInstanceTest, IdleConnectionsBeyondTheDescriptorLimitNeverStopTheListener) {
  // The listener's process may open only this many more descriptors; the
  // flood connects far more than that.
  for (int allowance : {4, 20}) {
    QProcess instance;
    instance.start(SINGLE_INSTANCE_PROBE, {name_, QString::number(allowance), "200"});
    ASSERT_TRUE(SpinUntil(
        [&] { return instance.canReadLine() || instance.state() == QProcess::NotRunning; }));
    ASSERT_EQ(instance.readLine(), "listening\n") << instance.readAllStandardError().toStdString();
    const auto socket = SocketFile(name_);
    ASSERT_TRUE(socket);

    // More than are served at once: the rest wait their turn.
    EXPECT_GT(FloodWithIdleConnections(name_, 300), kMaxConnectionsInFlight);
    // Still the same listener, and a later start still hands its path over.
    EXPECT_EQ(SocketFile(name_), socket) << allowance;
    EXPECT_EQ(HandOverPaths(name_, {"/after/flood.kv"}), HandOverResult::kDelivered)
        << allowance << instance.readAllStandardError().toStdString();
    EXPECT_TRUE(SpinUntil([&] { return instance.canReadLine(); })) << allowance;
    EXPECT_EQ(instance.readLine(), "/after/flood.kv\n");
    instance.kill();
    instance.waitForFinished();
  }
}

TEST_F(SingleInstanceTest, ListenerWhoseSocketFileWentListensAgain) {
  ASSERT_TRUE(server_.Listen(name_));
  const auto first = SocketFile(name_);
  ASSERT_EQ(::unlink(name_.toStdString().c_str()), 0);
  ASSERT_TRUE(SpinUntil([&] { return SocketFile(name_).has_value(); }));
  EXPECT_NE(SocketFile(name_), first);
  EXPECT_EQ(SendRaw(EncodeOpenRequest("/again.kv")), QByteArray(1, kAcknowledge));
  EXPECT_EQ(opened_, std::vector<std::string>{"/again.kv"});

  // A live instance that took the name meanwhile keeps it.
  ASSERT_EQ(::unlink(name_.toStdString().c_str()), 0);
  std::vector<std::string> openedByOther;
  SingleInstanceServer other([&](const std::string& path) { openedByOther.push_back(path); });
  ASSERT_TRUE(other.Listen(name_));
  const auto taken = SocketFile(name_);
  // Two watches of the first listener pass.
  QDeadlineTimer watches(3 * kListenerWatchMs);
  SpinUntil([&] { return watches.hasExpired(); });
  EXPECT_EQ(SocketFile(name_), taken);
  EXPECT_EQ(SendRaw(EncodeOpenRequest("/other.kv")), QByteArray(1, kAcknowledge));
  EXPECT_EQ(openedByOther, std::vector<std::string>{"/other.kv"});
  EXPECT_EQ(opened_, std::vector<std::string>{"/again.kv"});
}

TEST_F(SingleInstanceTest, RequestThatCameWhileTheProgramWasBusyIsStillAnswered) {
  server_.SetIdleTimeout(20);
  ASSERT_TRUE(server_.Listen(name_));
  QLocalSocket socket;
  socket.connectToServer(name_);
  ASSERT_TRUE(socket.waitForConnected(2000));
  // The listener takes the connection and starts its idle clock.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  socket.write(EncodeOpenRequest("/busy.kv"));
  ASSERT_TRUE(socket.waitForBytesWritten(2000));
  // The program is busy past the idle time: the request and the idle timer
  // are both waiting when it comes back.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  QByteArray answer;
  SpinUntil([&] {
    answer += socket.readAll();
    return socket.state() == QLocalSocket::UnconnectedState;
  });
  answer += socket.readAll();
  EXPECT_EQ(answer, QByteArray(1, kAcknowledge));
  SpinUntil([&] { return !opened_.empty(); }, 2000);
  EXPECT_EQ(opened_, std::vector<std::string>{"/busy.kv"});
}

TEST_F(SingleInstanceTest, LiveInstanceWithAFullQueueKeepsItsSocket) {
  ASSERT_TRUE(server_.Listen(name_));
  const auto socket = SocketFile(name_);
  // Fill the system's queue while the listener takes nothing (the event loop
  // does not run), so that a later start's probe cannot get through.
  std::vector<int> queued;
  for (int fd; (fd = ConnectIdle(name_)) >= 0;) {
    queued.push_back(fd);
    ASSERT_LT(queued.size(), 10000u);
  }
  SingleInstanceServer other([](const std::string&) {});
  EXPECT_FALSE(other.Listen(name_));
  EXPECT_EQ(SocketFile(name_), socket);
  // Once the listener has worked through the queue, it takes requests again.
  for (int fd : queued) ::close(fd);
  ASSERT_TRUE(SpinUntil([&] {
    const int fd = ConnectIdle(name_);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }));
  EXPECT_EQ(SendRaw(EncodeOpenRequest("/still.kv")), QByteArray(1, kAcknowledge));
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

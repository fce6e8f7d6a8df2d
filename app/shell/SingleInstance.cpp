#include "app/shell/SingleInstance.h"

#include <QLocalSocket>
#include <QSocketNotifier>
#include <QVariant>
#include <QtEndian>

#include "platform/PrivateFolder.h"
#include "platform/ProcessIdentity.h"

namespace app::shell {

namespace {

constexpr const char kOpenCommand[] = "open\n";
constexpr int kHeaderBytes = 4;
// A connection's progress: the body length it announced, or one of these.
constexpr const char* kBodyProperty = "kelvaneExpected";
constexpr int kAwaitingHeader = -1;
constexpr int kAnswered = -2;

bool PeerIsUser(const QLocalSocket* socket, unsigned uid) {
  const std::optional<unsigned> peer = platform::LocalPeerUserId(int(socket->socketDescriptor()));
  return peer && *peer == uid;
}

void Drop(QLocalSocket* socket) {
  socket->abort();
  socket->deleteLater();
}

}  // namespace

QString SingleInstanceName() {
  const std::string folder = platform::PrivateFolder();
  if (folder.empty()) return {};
  return QString::fromStdString(folder) + QStringLiteral("instance");
}

QByteArray EncodeOpenRequest(const std::string& path) {
  QByteArray body(kOpenCommand);
  body.append(path.data(), qsizetype(path.size()));
  QByteArray request(kHeaderBytes, '\0');
  qToBigEndian<quint32>(quint32(body.size()), request.data());
  return request + body;
}

std::optional<std::string> DecodeOpenRequest(const QByteArray& body) {
  const QByteArray command(kOpenCommand);
  if (body.size() > kMaxRequestBytes || !body.startsWith(command)) return std::nullopt;
  const QByteArray path = body.mid(command.size());
  if (path.isEmpty() || path.front() != '/' || path.contains('\0')) return std::nullopt;
  // Only text that survives the round trip is valid UTF-8.
  if (QString::fromUtf8(path).toUtf8() != path) return std::nullopt;
  return path.toStdString();
}

SingleInstanceServer::SingleInstanceServer(OpenHandler onOpen, QObject* parent)
    : QObject(parent), onOpen_(std::move(onOpen)), expectedUid_(platform::EffectiveUserId()) {
  watch_.setInterval(kListenerWatchMs);
  connect(&watch_, &QTimer::timeout, this, [this] { Watch(); });
}

SingleInstanceServer::~SingleInstanceServer() {
  // Before the listener closes the descriptor it watches.
  delete notifier_;
}

bool SingleInstanceServer::Listen(const QString& name) {
  name_ = name;
  if (name_.isEmpty()) return false;
  const ListenOutcome outcome = TryListen();
  if (outcome != ListenOutcome::kTaken) watch_.start();
  return outcome == ListenOutcome::kListening;
}

SingleInstanceServer::ListenOutcome SingleInstanceServer::TryListen() {
  // The socket is made in the private folder (0700) under its own name, never
  // renamed over the path, so a live instance's socket is never replaced; the
  // folder and the peer check keep other users out.
  delete notifier_;
  notifier_ = nullptr;
  const std::string path = name_.toStdString();
  using Result = platform::LocalListener::ListenResult;
  Result result = listener_.Listen(path);
  if (result == Result::kInUse) {
    // Either a live instance, or a socket file left by one that died.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(1000)) return ListenOutcome::kTaken;
    // Only a refused connection shows that nobody listens: a live instance
    // whose queue is full is slow to answer, and its socket must stay.
    if (probe.error() != QLocalSocket::ConnectionRefusedError) return ListenOutcome::kFailed;
    if (platform::LocalListener::RemoveStaleSocket(path)) result = listener_.Listen(path);
  }
  if (result != Result::kListening) return ListenOutcome::kFailed;
  notifier_ = new QSocketNotifier(qintptr(listener_.descriptor()), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
  return ListenOutcome::kListening;
}

void SingleInstanceServer::Watch() {
  if (listener_.OwnsPath()) {
    // A shortage of descriptors may have paused accepting.
    ResumeAccepting();
    return;
  }
  // The socket file was removed or replaced: nobody can reach this instance.
  if (TryListen() == ListenOutcome::kTaken) watch_.stop();
}

void SingleInstanceServer::ResumeAccepting() {
  if (notifier_ && inFlight_ < kMaxConnectionsInFlight) notifier_->setEnabled(true);
}

void SingleInstanceServer::Accept() {
  while (inFlight_ < kMaxConnectionsInFlight) {
    const platform::LocalListener::Accepted accepted = listener_.Accept();
    if (accepted.descriptor < 0) {
      // Short of descriptors or memory: the connection stays queued until a
      // connection ends or the next watch.
      if (!accepted.nothingWaiting) notifier_->setEnabled(false);
      return;
    }
    Serve(accepted.descriptor);
  }
  // The rest wait in the system's queue until a connection ends.
  notifier_->setEnabled(false);
}

void SingleInstanceServer::Serve(int descriptor) {
  auto* socket = new QLocalSocket(this);
  if (!socket->setSocketDescriptor(qintptr(descriptor))) {
    platform::LocalListener::CloseConnection(descriptor);
    delete socket;
    return;
  }
  ++inFlight_;
  connect(socket, &QObject::destroyed, this, [this] {
    --inFlight_;
    ResumeAccepting();
  });
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!PeerIsUser(socket, expectedUid_)) {
    Drop(socket);
    return;
  }
  socket->setProperty(kBodyProperty, kAwaitingHeader);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
  // A peer that never finishes its request must not hold a connection.
  QTimer::singleShot(idleTimeoutMs_, socket, [this, socket] { Expire(socket); });
  Read(socket);
}

void SingleInstanceServer::Expire(QLocalSocket* socket) {
  // The request may have come while the program was too busy to read it.
  if (socket->property(kBodyProperty).toInt() != kAnswered) Read(socket);
  if (socket->property(kBodyProperty).toInt() != kAnswered) Drop(socket);
}

void SingleInstanceServer::Read(QLocalSocket* socket) {
  int expected = socket->property(kBodyProperty).toInt();
  if (expected == kAnswered) return;
  if (expected == kAwaitingHeader) {
    if (socket->bytesAvailable() < kHeaderBytes) return;
    char header[kHeaderBytes];
    socket->read(header, kHeaderBytes);
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length == 0 || length > quint32(kMaxRequestBytes)) {
      Drop(socket);
      return;
    }
    expected = int(length);
    socket->setProperty(kBodyProperty, expected);
  }
  if (socket->bytesAvailable() < expected) return;
  const QByteArray body = socket->read(expected);
  const std::optional<std::string> path = DecodeOpenRequest(body);
  // One request per connection: more bytes than announced are malformed too.
  if (!path || socket->bytesAvailable() > 0) {
    Drop(socket);
    return;
  }
  socket->setProperty(kBodyProperty, kAnswered);
  socket->write(&kAcknowledge, 1);
  socket->flush();
  socket->disconnectFromServer();
  // Out of the socket's signal: opening a document runs dialogs.
  QTimer::singleShot(0, this, [this, opened = *path] {
    if (onOpen_) onOpen_(opened);
  });
}

HandOverResult HandOverPaths(const QString& name, const std::vector<std::string>& paths,
                             int timeoutMs) {
  if (name.isEmpty()) return HandOverResult::kNoInstance;
  for (size_t i = 0; i < paths.size(); ++i) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
      return i == 0 ? HandOverResult::kNoInstance : HandOverResult::kFailed;
    const QByteArray request = EncodeOpenRequest(paths[i]);
    if (request.size() - kHeaderBytes > kMaxRequestBytes) return HandOverResult::kFailed;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs)) return HandOverResult::kFailed;
    while (socket.bytesAvailable() < 1) {
      if (!socket.waitForReadyRead(timeoutMs)) return HandOverResult::kFailed;
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != kAcknowledge) return HandOverResult::kFailed;
  }
  return HandOverResult::kDelivered;
}

}  // namespace app::shell

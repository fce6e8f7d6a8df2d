/*
 * Passes document paths from a newly started process to the one already running, over a local
 * socket. HandOverPaths is the sending side and opens a fresh connection for each path;
 * SingleInstanceServer is the receiving side, where Listen claims the name, Accept vets each peer,
 * and Read collects a request that may arrive in pieces. Both sides share the framing in
 * EncodeOpenRequest and DecodeOpenRequest. The handler given to the server runs later from the
 * event loop, after the sender has its answer.
 */
#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include "platform/PrivateFolder.h"
#include "platform/ProcessIdentity.h"

namespace app {

namespace {

constexpr const char kOpenCommand[] = "open\n";
constexpr int kHeaderBytes = 4;
// Kept on each accepted socket between calls of Read: -1 until the length has been read, then the
// number of body bytes to wait for.
constexpr const char* kBodyProperty = "kelvaneExpected";

// A peer whose user id cannot be determined counts as a stranger.
bool PeerIsUser(const QLocalSocket* socket, unsigned uid) {
  const std::optional<unsigned> peer = platform::LocalPeerUserId(int(socket->socketDescriptor()));
  return peer && *peer == uid;
}

}  // namespace

QString SingleInstanceName() {
  const std::string folder = platform::PrivateFolder();
  if (folder.empty()) return {};
  return QString::fromStdString(folder) + QStringLiteral("instance");
}

// The length counts the command but not itself: "/a" gives a body of 5 + 2 = 7 bytes, so the
// request is 00 00 00 07 followed by those 7 bytes, 11 in all.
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
    : QObject(parent),
      onOpen_(std::move(onOpen)),
      server_(new QLocalServer(this)),
      expectedUid_(platform::EffectiveUserId()) {
  // No access options: with them the socket is made elsewhere and renamed
  // over the path, replacing a live instance's. The private folder (0700)
  // and the peer check keep other users out.
  connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
}

SingleInstanceServer::~SingleInstanceServer() = default;

bool SingleInstanceServer::Listen(const QString& name) {
  if (name.isEmpty()) return false;
  if (server_->listen(name)) return true;
  if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
  // In use: either a live instance, or a socket file left by one that died.
  QLocalSocket probe;
  // The socket file is removed only after this probe fails to connect; removing it first would cut
  // a running instance off from later starts.
  probe.connectToServer(name);
  if (probe.waitForConnected(1000)) return false;
  QLocalServer::removeServer(name);
  return server_->listen(name);
}

void SingleInstanceServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!PeerIsUser(socket, expectedUid_)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setProperty(kBodyProperty, -1);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that never finishes its request must not hold a connection.
    QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    // Bytes that came in before readyRead was connected may raise no further signal, so they are
    // looked for once here.
    Read(socket);
  }
}

void SingleInstanceServer::Read(QLocalSocket* socket) {
  int expected = socket->property(kBodyProperty).toInt();
  if (expected < 0) {
    // Too few bytes stay in the socket's buffer, and the next readyRead tries again.
    if (socket->bytesAvailable() < kHeaderBytes) return;
    char header[kHeaderBytes];
    socket->read(header, kHeaderBytes);
    const quint32 length = qFromBigEndian<quint32>(header);
    // Checked while still unsigned: FF FF FF FF would turn into -1 as an int and pass for a length
    // not yet read.
    if (length == 0 || length > quint32(kMaxRequestBytes)) {
      socket->abort();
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
    socket->abort();
    return;
  }
  socket->write(&kAcknowledge, 1);
  socket->flush();
  socket->disconnectFromServer();
  // Out of the socket's signal: opening a document runs dialogs.
  QTimer::singleShot(0, this, [this, opened = *path] {
    if (onOpen_) onOpen_(opened);
  });
}

// An empty list counts as delivered without connecting. The timeout applies to each wait, not to
// the whole call. A failure midway does not take back the paths already acknowledged.
HandOverResult HandOverPaths(const QString& name, const std::vector<std::string>& paths,
                             int timeoutMs) {
  if (name.isEmpty()) return HandOverResult::kNoInstance;
  for (size_t i = 0; i < paths.size(); ++i) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
      return i == 0 ? HandOverResult::kNoInstance : HandOverResult::kFailed;
    const QByteArray request = EncodeOpenRequest(paths[i]);
    // The limit covers the body alone: a path of 4096 bytes makes 4101 and passes, one of 4097 is
    // refused before anything is sent.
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

}  // namespace app

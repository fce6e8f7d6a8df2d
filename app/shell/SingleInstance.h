// One explorer per user: the first one listens on a socket in the user's
// private runtime folder, and a later start with documents hands their paths
// to it and ends. Only processes of the same user are heard, and only
// well-formed, bounded "open" requests for absolute paths.
//
// A request is a 4-byte big-endian length and that many bytes of UTF-8:
// "open\n" and the path. The listener answers one byte, kAcknowledge, once it
// has taken the request; anything else closes the connection unanswered.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/LocalListener.h"

class QLocalSocket;
class QSocketNotifier;

namespace app::shell {

inline constexpr char kAcknowledge = 0x06;
// The longest request: the command and the longest path the system takes.
inline constexpr int kMaxRequestBytes = 5 + 4096;
// How long a start waits to be connected and to get its answer.
inline constexpr int kRequestTimeoutMs = 5000;
// The connections the listener serves at once; later ones wait in the
// system's queue until one of these ends, so that idle connections can never
// use up the process's descriptors.
inline constexpr int kMaxConnectionsInFlight = 8;
// How long a connection may stay without a complete request. A start sends
// its request as soon as it is connected.
inline constexpr int kIdleConnectionMs = 2000;
// How often the listener checks that its socket is still there.
inline constexpr int kListenerWatchMs = 1000;

// The socket's path for this user; empty when there is no private folder.
QString SingleInstanceName();

// The request's bytes, framing included.
QByteArray EncodeOpenRequest(const std::string& path);
// The path of a complete request body (without the length), or nothing when
// it is not "open\n" followed by an absolute path in valid UTF-8 without NUL.
std::optional<std::string> DecodeOpenRequest(const QByteArray& body);

// The listening instance. It serves at most kMaxConnectionsInFlight
// connections at once and drops each that stays without a complete request
// for the idle time; when the process runs short of descriptors it leaves
// new connections queued and tries again later instead of giving up. Should
// its socket file vanish or be replaced, it listens again, unless another
// live instance has taken the name meanwhile.
class SingleInstanceServer : public QObject {
 public:
  using OpenHandler = std::function<void(const std::string& path)>;
  // onOpen runs from the event loop after the request was acknowledged.
  explicit SingleInstanceServer(OpenHandler onOpen, QObject* parent = nullptr);
  ~SingleInstanceServer() override;
  // Listens on name; a socket left by an instance that died is replaced.
  // False when another instance listens there or the socket cannot be made;
  // in the second case it keeps trying.
  bool Listen(const QString& name);
  // The user id a peer must have; the process's own by default.
  void SetExpectedUid(unsigned uid) { expectedUid_ = uid; }
  // How long a connection may stay without a complete request.
  void SetIdleTimeout(int ms) { idleTimeoutMs_ = ms; }

 private:
  enum class ListenOutcome { kListening, kTaken, kFailed };
  ListenOutcome TryListen();
  void Watch();
  void ResumeAccepting();
  void Accept();
  void Serve(int descriptor);
  void Read(QLocalSocket* socket);
  void Expire(QLocalSocket* socket);

  OpenHandler onOpen_;
  QString name_;
  platform::LocalListener listener_;
  QSocketNotifier* notifier_ = nullptr;  // on listener_'s descriptor while it listens
  QTimer watch_;
  int inFlight_ = 0;  // connections taken and not yet destroyed
  unsigned expectedUid_;
  int idleTimeoutMs_ = kIdleConnectionMs;
};

enum class HandOverResult {
  kNoInstance,  // nobody listens: this start becomes the instance
  kDelivered,   // every path was acknowledged
  kFailed,      // an instance listens but did not take every path
};

// Sends each path to the instance listening on name, waiting for each
// acknowledgement up to timeoutMs.
HandOverResult HandOverPaths(const QString& name, const std::vector<std::string>& paths,
                             int timeoutMs = kRequestTimeoutMs);

}  // namespace app::shell

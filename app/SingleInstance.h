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
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace app {

inline constexpr char kAcknowledge = 0x06;
// The longest request: the command and the longest path the system takes.
inline constexpr int kMaxRequestBytes = 5 + 4096;
// How long a peer may take to send its request, or a start to get an answer.
inline constexpr int kRequestTimeoutMs = 5000;

// The socket's path for this user; empty when there is no private folder.
QString SingleInstanceName();

// The request's bytes, framing included.
QByteArray EncodeOpenRequest(const std::string& path);
// The path of a complete request body (without the length), or nothing when
// it is not "open\n" followed by an absolute path in valid UTF-8 without NUL.
std::optional<std::string> DecodeOpenRequest(const QByteArray& body);

class SingleInstanceServer : public QObject {
 public:
  using OpenHandler = std::function<void(const std::string& path)>;
  // onOpen runs from the event loop after the request was acknowledged.
  explicit SingleInstanceServer(OpenHandler onOpen, QObject* parent = nullptr);
  ~SingleInstanceServer() override;
  // Listens on name; a socket left by an instance that died is replaced.
  // False when another instance listens there or the socket cannot be made.
  bool Listen(const QString& name);
  // The user id a peer must have; the process's own by default.
  void SetExpectedUid(unsigned uid) { expectedUid_ = uid; }

 private:
  void Accept();
  void Read(QLocalSocket* socket);
  OpenHandler onOpen_;
  QLocalServer* server_;
  unsigned expectedUid_;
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

}  // namespace app

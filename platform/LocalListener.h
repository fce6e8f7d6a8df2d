// The listening end of a local (Unix domain) stream socket at a path: the
// single instance's mailbox. Unlike a listener that gives up when the process
// runs short of descriptors, this one only reports it and keeps listening, and
// it removes its socket file only while that file is still the one it made.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class LocalListener {
 public:
  enum class ListenResult {
    kListening,
    kInUse,   // a file of that name exists: a live listener's, or a dead one's
    kFailed,  // no socket could be made there
  };

  // What one call of Accept found.
  struct Accepted {
    int descriptor = -1;  // the connection (close-on-exec, non-blocking), or -1
    // With no descriptor: true when nothing is waiting, false when the system
    // refused (out of descriptors or memory): try again later, not at once.
    bool nothingWaiting = false;
  };

  LocalListener() = default;
  ~LocalListener();
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // Makes the socket file at path and listens on it (after Close).
  ListenResult Listen(const std::string& path);
  bool listening() const { return descriptor_ >= 0; }
  // The listening descriptor (to watch for readability), or -1.
  int descriptor() const { return descriptor_; }
  // Takes the next waiting connection.
  Accepted Accept();
  // True while the file at the path is still the socket this listener made.
  bool OwnsPath() const;
  // Stops listening; the socket file goes too, unless it is no longer ours.
  void Close();

  // Removes the socket file at path left by a listener that died; anything
  // that is not a socket stays. True when nothing is left there.
  static bool RemoveStaleSocket(const std::string& path);
  // Closes a descriptor Accept gave that nobody took over.
  static void CloseConnection(int descriptor);

 private:
  int descriptor_ = -1;
  std::string path_;
  // The socket file as made. A number freed by a removed file is often given
  // to the next file at once, so its change time takes part as well.
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  int64_t changedSeconds_ = 0;
  int64_t changedNanoseconds_ = 0;
};

}  // namespace platform

/*
 * Asks the kernel whose user id this process and the peer of a local socket run under, and limits
 * this process for good.
 */
#include "platform/ProcessIdentity.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

unsigned EffectiveUserId() {
  return geteuid();
}

std::optional<unsigned> LocalPeerUserId(int socketDescriptor) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // The zeroed ucred would read as uid 0, so a failed or short reply must yield nothing.
  if (socketDescriptor < 0 ||
      getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof credentials)
    return std::nullopt;
  return credentials.uid;
}

void RestrictProcess() {
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  // Report and abort on detected corruption rather than going on.
  mallopt(M_CHECK_ACTION, 3);
}

}  // namespace platform

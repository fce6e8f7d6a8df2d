// Who this process and its local peers are, and the limits a program puts on
// itself at start: for code that must hear only its own user.
#pragma once

#include <optional>

namespace platform {

// The effective user id of this process.
unsigned EffectiveUserId();

// The user id of the process at the other end of a connected local (Unix
// domain) socket, as the kernel recorded it; nothing when it cannot be had.
std::optional<unsigned> LocalPeerUserId(int socketDescriptor);

// At start: nothing this process runs may gain rights it did not have, and
// a corrupted heap ends the process at once. Failures are ignored.
void RestrictProcess();

}  // namespace platform

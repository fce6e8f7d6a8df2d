// The per-user private folder for files other users must not see or plant:
// the crash report, the player's hand-over copy and the explorer's socket. It
// is $XDG_RUNTIME_DIR/kelvane/ when XDG_RUNTIME_DIR is an absolute path, else
// kelvane-<host name>/ in the user's cache folder ($XDG_CACHE_HOME, else
// $HOME/.cache, made when missing). The folder is created with mode 0700; it
// is used only in a parent no other user may write in (owned by the user or
// root, writable by nobody else but the user's group), and when it is a real
// directory (not a link) owned by the user with mode 0700 exactly. No Qt:
// usable before main.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The folder's path with a trailing '/', created on first use; empty when no
// such folder can be had, with the system's error number in *error when
// given (EACCES: the folder or its parent is not the user's alone).
std::string PrivateFolder(int* error = nullptr);

// Opens the named file in the private folder with O_NOFOLLOW | O_CLOEXEC added
// to flags and mode 0600 for a new file. The name must be a plain file name
// (no '/', not "." or ".."). Returns the descriptor, or -1 with errno set.
int OpenPrivateFile(const char* name, int flags);

// Puts a copy of the file at sourcePath in the private folder under the
// plain name, replacing what was there: the bytes go to a new file of the
// folder (created exclusively, never through a link), which is synced and
// then renamed over the name, so that the name holds either its old file or
// the whole copy. Returns 0, or the system's error number of the step that
// failed (nothing is left of the new file then).
int CopyIntoPrivateFolder(const char* sourcePath, const char* name);

// The two steps apart, for code that may not allocate (the crash handler
// resolves the path beforehand and opens from the signal handler):
// Writes the folder's path with its trailing '/' into buffer (size bytes)
// from the environment, without creating it; false when it does not fit.
bool PrivateFolderPath(char* buffer, size_t size);
// Creates or checks the folder at folderPath (as PrivateFolderPath gives it)
// and opens the named file in it as OpenPrivateFile does. Async-signal-safe.
int OpenFileInPrivateFolder(const char* folderPath, const char* name, int flags);

}  // namespace platform

// Folders and files as the program's file helpers need them: making a folder,
// listing one, putting a finished file in place and the last-write time of a
// file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Makes the folder (one level); true when it exists as a folder afterwards.
// *made, when given, tells whether this call made it.
bool CreateFolder(const std::string& path, bool* made = nullptr);
// Removes the folder if it is empty; false when it is not, or is not there.
bool RemoveEmptyFolder(const std::string& path);
// Makes the folder and every missing folder above it; true when it exists as
// a folder afterwards.
bool CreateFolderPath(const std::string& path);

struct FolderEntry {
  std::string name;
  bool isFolder = false;  // links followed; a broken link counts as a file
  // A plain file (links followed): not a folder, named pipe, socket or device,
  // none of which may be opened as a library or read to its end.
  bool isRegularFile = false;
};

// Every entry of the folder, "." and ".." included, in no particular order;
// false when the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries);

// 0 when path names a regular file that this process may read; otherwise the
// error number that says why not: the system's (ENOENT, EACCES, ...), EISDIR
// for a folder, EINVAL for anything else that is not a regular file (a pipe,
// a device), which is never opened.
int RegularFileReadError(const std::string& path);

// What the name path itself stands for, links not followed; kUnknown when
// that cannot be told (errno says why).
enum class EntryKind { kNothing, kRegularFile, kFolder, kLink, kOther, kUnknown };
EntryKind EntryAt(const std::string& path);

// Whether a regular file is at path (links followed) and this process may
// write it.
bool IsWritableRegularFile(const std::string& path);

// Opens a regular file for reading; null with errno set for anything else:
// EISDIR for a folder, EINVAL for a named pipe, socket or device (which is
// never waited on), and, without followLinks, ELOOP for a symbolic link.
FILE* OpenRegularFileForReading(const std::string& path, bool followLinks);

// Creates a new file at path for writing; null with errno set when anything
// is there already (EEXIST, a symbolic link included, which is never
// followed) or the file cannot be made.
FILE* CreateNewFile(const std::string& path);

// Gives the file at from the name to, in one step: a reader of to sees the
// old file or the whole new one. With keepExisting only where nothing is at
// to (false with errno EEXIST otherwise, from left as it was); else a file at
// to is replaced. False with errno set when it cannot be done.
bool MoveFileInPlace(const std::string& from, const std::string& to, bool keepExisting);

// A last-write time to the nanosecond.
struct FileTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  auto operator<=>(const FileTime&) const = default;
};

// The last-write time of a file that can be opened for reading; false when it
// cannot be opened or its time cannot be read.
bool GetFileWriteTime(const char* path, FileTime* time);

}  // namespace platform

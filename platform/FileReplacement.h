// Writing a new version of a file so that a failure never costs the old one:
// the bytes go to a new temporary file in the same folder, which is synced and
// renamed over the file only when everything was written. A path that is a
// symbolic link keeps its link; the file it points to is replaced.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

struct FileReplacement {
  FILE* file = nullptr;   // the temporary file, open for writing
  std::string temporary;  // its path
  std::string target;     // the file it replaces, links followed
};

// Creates the temporary file beside the file at path (which need not exist)
// with the permissions the file has, or new files get; false when it cannot,
// or when the file exists but is not a regular file we may write.
bool BeginFileReplacement(const std::string& path, FileReplacement* replacement);
// Flushes, syncs and closes the temporary file and renames it over the
// target, then syncs the folder. False when any step fails; the temporary
// file is then deleted and the target left as it was.
bool CommitFileReplacement(FileReplacement* replacement);
// Closes and deletes the temporary file; the target stays as it was.
void AbandonFileReplacement(FileReplacement* replacement);

// The file a path names once symbolic links are followed (at most 40): a
// dangling link gives the path it points to; a loop stays a link.
std::string FollowLinks(std::string path);
// Syncs the folder itself, so that a rename in it is durable.
void SyncFolder(const std::string& folder);

}  // namespace platform

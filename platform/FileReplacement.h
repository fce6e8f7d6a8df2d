// Writing a new version of a file so that a failure never costs the old one:
// the bytes go to a new temporary file in the same folder, which is synced and
// put in place of the file only when everything was written. A path that is a
// symbolic link keeps its link; the file it points to is replaced.
//
// Where the file system allows it the temporary file has no name until it is
// complete, so a process killed while it writes leaves nothing behind. Where
// it does not (and for the instant between naming a complete file and putting
// it in place) the temporary file is named after the target with
// ".kelvane-tmp-<pid>-<serial>" and locked while it lives; the next
// replacement of the same file deletes such files that nobody holds.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

struct FileReplacement {
  FILE* file = nullptr;   // the temporary file, open for writing
  std::string temporary;  // its path; empty while it has no name
  std::string target;     // the file it replaces, links followed
  // Set before the commit: the new file goes in only where nothing is, so
  // that a file that appeared at the path meanwhile stays.
  bool keepExisting = false;
};

// Creates the temporary file beside the file at path (which need not exist)
// with the permissions the file has, or new files get; false with errno set
// when it cannot, or when the file exists but is not a regular file we may
// write. Clears the stale temporary files of earlier replacements of it first.
// Without followLinks a symbolic link at path fails with ELOOP, and one put
// there meanwhile is replaced itself: nothing is written where it points.
bool BeginFileReplacement(const std::string& path, FileReplacement* replacement,
                          bool followLinks = true);
// Flushes, syncs and closes the temporary file and puts it in place of the
// target, then syncs the folder. False with errno set when any step fails
// (EEXIST when keepExisting found something at the path); the temporary file
// is then gone and the target left as it was.
bool CommitFileReplacement(FileReplacement* replacement);
// Closes and deletes the temporary file; the target stays as it was.
void AbandonFileReplacement(FileReplacement* replacement);

// Whether temporary files may be unnamed where the file system allows it
// (the default). Off, every temporary file is named from the start, as on a
// file system without unnamed files; for tests of that way.
void AllowUnnamedTemporaryFiles(bool allowed);

// The file a path names once symbolic links are followed (at most 40): a
// dangling link gives the path it points to; a loop stays a link.
std::string FollowLinks(std::string path);
// Syncs the folder itself, so that a rename in it is durable.
void SyncFolder(const std::string& folder);

}  // namespace platform

// Paths and folders: the program folder, folder listings into node lists, the
// extension of a file name and a freshness test between two files. Paths use
// "/" between folders.
#pragma once

#include <cstddef>
#include <string>

#include "framework/VarlowList.h"

namespace framework {

// Turns the full path of the program file in path (a buffer of size bytes)
// into its folder, ending in "/": cuts the file name, then a last folder named
// "debug" or "release", then one named "win32" or "x64" (any case), so that a
// build run from a development tree finds the same files as an installed one.
// A text without "/" becomes "/". Text that does not fit is cut.
void TrimBuildFolders(char* path, size_t size);

// The program folder (where "Plugins64", the tips file and the default
// favourites lie): TrimBuildFolders of the running executable's absolute path.
// Empty when that path cannot be had, never the root folder in its place.
std::string GetProgramFolder();

// Whether name matches the wildcard pattern: "*" any run of characters, "?" any
// one, ASCII letters in any case; "*.*" matches every name.
bool MatchWildcard(const char* pattern, const char* name);

// Lists the entries of a folder that match the wildcard after the last "/" of
// wildcardPath ("/dir/*.so"): folders into folders, everything else into files,
// skipping "." and ".." and entries whose list is null. Each node's text is
// the folder part of wildcardPath (up to and including its last "/") followed by
// the entry's name. Each list is then sorted by CompareNodeText. A folder that
// cannot be read lists nothing.
void ListDirectory(const char* wildcardPath, VarlowList* files, VarlowList* folders);

// Points at the last "." of the file name in path (after its last "/"), or at
// the terminating zero when the file name has none.
const char* FindFileExtension(const char* path);
inline char* FindFileExtension(char* path) {
  return const_cast<char*>(FindFileExtension(static_cast<const char*>(path)));
}

// Why a file could not be read (writing false) or written, as a whole
// sentence for the user, from the system's error number (errno); empty for 0.
std::string DescribeFileError(int systemError, bool writing);
// Why a save to path failed, as DescribeFileError says for writing, but
// telling apart what the save's way of writing makes different: the new
// version is made beside the file, in its folder, and replaces it only when
// complete. So a writable file in a folder we may not write cannot be saved,
// and a file saved over itself needs room for a second copy.
std::string DescribeSaveError(int systemError, const std::string& path);

// True when both files can be opened for reading and a was last written no
// later than b: a picture b cached from a source file a is still good.
bool IsFileNotNewer(const char* a, const char* b);

}  // namespace framework

/*
 * Treats paths as plain text cut at the last "/" and asks the platform layer whenever the disk
 * itself must be consulted. The program folder is the executable's path after the trimming step,
 * which edits a buffer in place. A listing splits its argument into folder and pattern, filters
 * the entries through the wildcard matcher and appends new nodes to the caller's lists before
 * sorting them. A save error is first tested for causes peculiar to replacing a file, and
 * otherwise gets its text from the general table.
 */
#include "framework/FileHelpers.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/FileReplacement.h"
#include "platform/FileSystem.h"
#include "platform/StandardPaths.h"

namespace framework {

namespace {

// Cuts the text at its last "/" when the component after it is one of names.
void CutLastFolderNamed(std::string& path, std::initializer_list<std::string_view> names) {
  // At most one component goes per call, and a text without "/" stays whole even if it equals one
  // of the names.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string_view last = std::string_view(path).substr(slash + 1);
  for (const std::string_view name : names) {
    if (platform::EqualsIgnoreAsciiCase(last, name)) {
      path.resize(slash);
      return;
    }
  }
}

}  // namespace

void TrimBuildFolders(char* path, size_t size) {
  if (size == 0) return;
  // strnlen keeps the read inside the buffer even when no terminating zero is found there. The
  // work is done on a copy because the result goes back into the same buffer.
  std::string folder(path, strnlen(path, size));
  const size_t slash = folder.rfind('/');
  folder.resize(slash == std::string::npos ? 0 : slash);
  // The order matters, since each call looks at the last component alone: "/dev/x64/Release/app"
  // shrinks to "/dev/x64/Release", "/dev/x64" and "/dev", then ends as "/dev/". In
  // "/dev/release/x64/app" just "x64" is cut, giving "/dev/release/".
  CutLastFolderNamed(folder, {"debug", "release"});
  CutLastFolderNamed(folder, {"win32", "x64"});
  folder += '/';
  // One byte is kept for the terminating zero; the test for size 0 above keeps the subtraction
  // from wrapping.
  const size_t length = std::min(folder.size(), size - 1);
  std::memcpy(path, folder.data(), length);
  path[length] = '\0';
}

std::string GetProgramFolder() {
  std::string path = platform::ExecutablePath();
  if (path.empty()) return {};
  // The extra byte is the string's own terminating zero, so the trimmed text can use the whole
  // buffer.
  TrimBuildFolders(path.data(), path.size() + 1);
  // Going through c_str() ends the result at the new zero; returning path itself would keep its
  // old length and the remains of the longer text.
  return path.c_str();
}

bool MatchWildcard(const char* pattern, const char* name) {
  // Ordinary matching would demand a dot and so refuse a name such as "README".
  if (std::strcmp(pattern, "*.*") == 0) return true;
  // Greedy matching that backtracks only to the latest "*": linear in practice.
  const char* star = nullptr;
  // Where the name is retried after a mismatch: the latest "*" then takes one more character. With
  // "*.so" and "a.b.so" the first dot matches but "b" is not "s", so the star grows until it
  // covers "a.b" and the rest fits.
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern && (*pattern == '?' ||
                            platform::AsciiToLower(*pattern) == platform::AsciiToLower(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      // With no "*" seen so far there is no other way to align the two texts.
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Stars left over match an empty run, but any other remaining character needs one that the name
  // no longer has.
  return *pattern == '\0';
}

void ListDirectory(const char* wildcardPath, VarlowList* files, VarlowList* folders) {
  const std::string_view wildcard = wildcardPath;
  const size_t slash = wildcard.rfind('/');
  // The folder keeps its "/", so node texts are made by simple joining. Without a "/" it is empty:
  // the current folder is read and the nodes carry bare names.
  const std::string folder(slash == std::string_view::npos ? "" : wildcard.substr(0, slash + 1));
  const std::string pattern(wildcard.substr(folder.size()));

  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(folder.empty() ? "." : folder, &entries)) return;
  for (const platform::FolderEntry& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    VarlowList* list = entry.isFolder ? folders : files;
    if (!list || !MatchWildcard(pattern.c_str(), entry.name.c_str())) continue;
    auto* node = new VarlowNode;
    node->text = folder + entry.name;
    list->Append(node);
  }
  for (VarlowList* list : {files, folders}) {
    if (list && list->Count() > 1) list->Sort(CompareNodeText);
  }
}

const char* FindFileExtension(const char* path) {
  const char* slash = std::strrchr(path, '/');
  // Searching from the file name keeps a dot in a folder from counting: "/a.b/c" has no extension,
  // while in "/a/.profile" the whole name is one.
  const char* name = slash ? slash + 1 : path;
  const char* dot = std::strrchr(name, '.');
  return dot ? dot : name + std::strlen(name);
}

bool IsFileNotNewer(const char* a, const char* b) {
  platform::FileTime timeA, timeB;
  // Equal times count as not newer, and a time that cannot be had for either file gives false.
  return platform::GetFileWriteTime(a, &timeA) && platform::GetFileWriteTime(b, &timeB) &&
         timeA <= timeB;
}

std::string DescribeFileError(int systemError, bool writing) {
  if (systemError == 0) return {};
  // Reading and writing need separate texts because the same number can have different causes: for
  // ENOENT a new file need not exist yet, so what is missing is its folder.
  static const struct {
    int error;
    const char* reading;
    const char* writing;
  } kCauses[] = {
      {ENOENT, "File does not exist.", "The folder does not exist."},
      {ENOTDIR, "A part of the path is not a folder.", "A part of the path is not a folder."},
      {EISDIR, "It is a folder, not a file.", "It is a folder, not a file."},
      {EINVAL, "It is not an ordinary file.", "It is not an ordinary file."},
      {EACCES, "You do not have permission to read this file.",
       "You do not have permission to write this file."},
      {EPERM, "You do not have permission to read this file.",
       "You do not have permission to write this file."},
      {EROFS, "The disk is read-only.", "The disk is read-only."},
      {ENOSPC, "The disk is full.", "The disk is full."},
      {EDQUOT, "Your disk quota is used up.", "Your disk quota is used up."},
      {EFBIG, "The file is too large.", "The file is too large for the disk."},
      {ENAMETOOLONG, "The name is too long.", "The name is too long."},
      {ELOOP, "The path has too many symbolic links.", "The path has too many symbolic links."},
      {EIO, "The disk reported an error.", "The disk reported an error."},
      {ETXTBSY, "The file is in use.", "The file is in use."},
      {EMFILE, "The system ran out of resources.", "The system ran out of resources."},
      {ENFILE, "The system ran out of resources.", "The system ran out of resources."},
      {ENOMEM, "The system ran out of memory.", "The system ran out of memory."},
  };
  for (const auto& cause : kCauses) {
    if (cause.error == systemError) return writing ? cause.writing : cause.reading;
  }
  return std::string("The system reported: ") + std::strerror(systemError) + ".";
}

std::string DescribeSaveError(int systemError, const std::string& path) {
  // Links are followed first, so a link to an ordinary file counts as that file existing.
  const bool exists =
      platform::EntryAt(platform::FollowLinks(path)) == platform::EntryKind::kRegularFile;
  // If the file is absent or is itself writable, the refusal must concern the folder in which the
  // new version is made.
  if ((systemError == EACCES || systemError == EPERM) &&
      (!exists || platform::IsWritableRegularFile(path)))
    return "You do not have permission to create files in the folder it is in.";
  // For a file that does not exist yet no second copy is involved, so the general text below is
  // enough.
  if ((systemError == ENOSPC || systemError == EDQUOT) && exists)
    return DescribeFileError(systemError, true) +
           " The file is replaced only once its new version is complete, so saving it needs "
           "room for a second copy.";
  return DescribeFileError(systemError, true);
}

}  // namespace framework

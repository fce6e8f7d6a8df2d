/*
 * Walks /proc/self/maps to find ELF images and the file behind an address. Both public functions
 * pass a callback to ForEachMapsLine, which parses line by line in a fixed stack buffer and stops
 * when the callback returns false. The path in a MapsLine points into that buffer, so it has to be
 * copied to outlive the call.
 */
#include "platform/MappedModules.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/SafeMemoryRead.h"

namespace platform {

namespace {

// Cuts text that is too long: size 8 keeps 7 characters and the zero. size must be at least 1,
// since size - 1 wraps at 0.
void CopyText(char* target, size_t size, const char* text) {
  const size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(target, text, length);
  target[length] = '\0';
}

// Reads /proc/self/maps line by line and hands each parsed line to visit,
// until it returns false.
struct MapsLine {
  uint64_t start, end, offset;
  const char* path;  // empty for anonymous mappings
};

// Stops at the first character that is no lowercase hex digit and returns its place: "1a-" gives
// 26 and points at '-'.
const char* ParseHex(const char* text, uint64_t* value) {
  *value = 0;
  for (;; ++text) {
    const char c = *text;
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return text;
    }
    *value = *value * 16 + uint64_t(digit);
  }
}

const char* SkipField(const char* text) {
  while (*text && *text != ' ') ++text;
  while (*text == ' ') ++text;
  return text;
}

// "start-end perms offset dev inode   path"
bool ParseMapsLine(const char* text, MapsLine* line) {
  text = ParseHex(text, &line->start);
  if (*text != '-') return false;
  text = ParseHex(text + 1, &line->end);
  text = SkipField(text);  // to perms
  text = SkipField(text);  // to offset
  text = ParseHex(text, &line->offset);
  text = SkipField(text);  // to dev
  text = SkipField(text);  // to inode
  line->path = SkipField(text);
  return true;
}

template <typename Visit>
void ForEachMapsLine(Visit visit) {
  const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  char buffer[16384];
  size_t held = 0;
  bool skipping = false;  // inside a line too long for the buffer
  for (;;) {
    const ssize_t got = ::read(maps, buffer + held, sizeof buffer - 1 - held);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    held += size_t(got);
    size_t begin = 0;
    while (char* newline = static_cast<char*>(std::memchr(buffer + begin, '\n', held - begin))) {
      *newline = '\0';
      MapsLine line;
      if (!skipping && ParseMapsLine(buffer + begin, &line) && !visit(line)) {
        ::close(maps);
        return;
      }
      skipping = false;
      begin = size_t(newline - buffer) + 1;
    }
    // A full buffer without a newline: drop it and, through skipping, the rest of that line. This
    // also keeps the next read from asking for 0 bytes, which would look like the end of the file.
    if (begin == 0 && held == sizeof buffer - 1) {
      held = 0;
      skipping = true;
    } else {
      std::memmove(buffer, buffer + begin, held - begin);
      held -= begin;
    }
  }
  ::close(maps);
}

}  // namespace

void ForEachMappedModule(ModuleVisitor visit, void* context) {
  ForEachMapsLine([&](const MapsLine& line) {
    char magic[4];
    // Offset 0 picks a mapping that holds the file's first bytes, where the ELF magic lies.
    if (line.offset == 0 && line.path[0] == '/' &&
        ReadMemorySafely(reinterpret_cast<const void*>(line.start), magic, 4) == 4 &&
        std::memcmp(magic,
                    "\x7f"
                    "ELF",
                    4) == 0) {
      visit(MappedModule{line.path, line.start}, context);
    }
    return true;
  });
}

bool FindMappedFile(uint64_t address, char* buffer, size_t size) {
  bool found = false;
  ForEachMapsLine([&](const MapsLine& line) {
    if (address < line.start || address >= line.end) return true;
    if (line.path[0] == '/') {
      CopyText(buffer, size, line.path);
      found = true;
    }
    // Mappings do not overlap, so the first hit decides; for an anonymous one the buffer stays
    // untouched.
    return false;
  });
  return found;
}

}  // namespace platform

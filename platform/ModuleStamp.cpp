#include "platform/ModuleStamp.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <atomic>
#include <cstring>

namespace platform {
namespace {

struct StampSlot {
  const void* base;
  int64_t stamp;
  std::atomic<bool> ready;
};

// Constant-initialised and never destroyed: registration runs during static
// construction, look-ups may run from crash handlers and static destructors.
constexpr int kMaxModules = 64;
constinit StampSlot g_slots[kMaxModules]{};
constinit std::atomic<int> g_slotCount{0};

const void* ModuleBase(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

// The note kelvane_link_stamp puts in each module (framework/LinkStamp.cpp.in).
constexpr char kNoteName[8] = "KelVane";
constexpr uint32_t kNoteType = 0x4b560001;

size_t Align4(uint32_t size) {
  return (size_t(size) + 3) & ~size_t(3);
}

// Reads the stamp note from the loaded image at base, through its program
// headers (always mapped with the first page of an image we built). Plain
// memory reads only, so that the crash report can call it.
bool ReadStampNote(const void* base, int64_t* stamp) {
  const auto* image = static_cast<const unsigned char*>(base);
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(image);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return false;
  // Addresses in an executable that is not position-independent are absolute.
  const uintptr_t bias = header->e_type == ET_EXEC ? 0 : uintptr_t(image);
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(image + header->e_phoff);
  for (int i = 0; i < header->e_phnum; ++i) {
    if (segments[i].p_type != PT_NOTE) continue;
    const auto* note = reinterpret_cast<const unsigned char*>(bias + segments[i].p_vaddr);
    const unsigned char* const end = note + segments[i].p_memsz;
    while (end - note >= 12) {
      uint32_t sizes[3];  // name size, description size, type
      std::memcpy(sizes, note, sizeof sizes);
      const size_t left = size_t(end - note) - 12;
      const size_t nameRoom = Align4(sizes[0]);
      if (nameRoom > left || sizes[1] > left - nameRoom) break;
      const unsigned char* name = note + 12;
      const unsigned char* description = name + nameRoom;
      if (sizes[2] == kNoteType && sizes[0] == sizeof kNoteName && sizes[1] == 8 &&
          std::memcmp(name, kNoteName, sizeof kNoteName) == 0) {
        uint32_t words[2];
        std::memcpy(words, description, sizeof words);
        *stamp = int64_t(uint64_t(words[1]) << 32 | words[0]);
        return true;
      }
      if (Align4(sizes[1]) >= size_t(end - description)) break;
      note = description + Align4(sizes[1]);
    }
  }
  return false;
}

}  // namespace

void RegisterModuleStamp(const void* addressInModule, int64_t stamp) {
  const void* base = ModuleBase(addressInModule);
  if (!base) return;
  const int slot = g_slotCount.fetch_add(1, std::memory_order_relaxed);
  if (slot >= kMaxModules) return;
  g_slots[slot].base = base;
  g_slots[slot].stamp = stamp;
  g_slots[slot].ready.store(true, std::memory_order_release);
}

bool FindModuleStamp(const void* address, int64_t* stamp) {
  return FindModuleStampByBase(ModuleBase(address), stamp);
}

bool FindModuleStampByBase(const void* base, int64_t* stamp) {
  if (!base) return false;
  int count = g_slotCount.load(std::memory_order_relaxed);
  if (count > kMaxModules) count = kMaxModules;
  for (int i = 0; i < count; ++i) {
    if (g_slots[i].ready.load(std::memory_order_acquire) && g_slots[i].base == base) {
      *stamp = g_slots[i].stamp;
      return true;
    }
  }
  return ReadStampNote(base, stamp);
}

const void* ProgramImageAddress() {
  return reinterpret_cast<const void*>(getauxval(AT_ENTRY));
}

}  // namespace platform

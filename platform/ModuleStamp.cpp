#include "platform/ModuleStamp.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/SafeMemoryRead.h"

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

// Copies *value from the address; false where that memory cannot be read.
template <typename T>
bool Fetch(uintptr_t address, T* value) {
  return ReadMemorySafely(reinterpret_cast<const void*>(address), value, sizeof *value) ==
         sizeof *value;
}

// Reads the stamp note from the image at base, through its program headers.
// Every read goes through ReadMemorySafely: the crash report asks about any
// mapping that starts with an ELF header, and one that is a file mapped for
// reading rather than a loaded image may point anywhere.
bool ReadStampNote(const void* base, int64_t* stamp) {
  const uintptr_t image = uintptr_t(base);
  ElfW(Ehdr) header;
  if (!Fetch(image, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
  // Addresses in an executable that is not position-independent are absolute.
  const uintptr_t bias = header.e_type == ET_EXEC ? 0 : image;
  for (uintptr_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    if (!Fetch(image + header.e_phoff + i * sizeof segment, &segment)) return false;
    if (segment.p_type != PT_NOTE) continue;
    uintptr_t note = bias + segment.p_vaddr;
    if (segment.p_memsz > UINTPTR_MAX - note) continue;
    const uintptr_t end = note + segment.p_memsz;
    while (end - note >= 12) {
      uint32_t sizes[3];  // name size, description size, type
      if (!Fetch(note, &sizes)) break;
      const uintptr_t left = end - note - 12;
      const uintptr_t nameRoom = Align4(sizes[0]);
      if (nameRoom > left || sizes[1] > left - nameRoom) break;
      const uintptr_t name = note + 12;
      const uintptr_t description = name + nameRoom;
      char noteName[sizeof kNoteName];
      uint32_t words[2];
      if (sizes[2] == kNoteType && sizes[0] == sizeof kNoteName && sizes[1] == 8 &&
          Fetch(name, &noteName) && std::memcmp(noteName, kNoteName, sizeof kNoteName) == 0 &&
          Fetch(description, &words)) {
        *stamp = int64_t(uint64_t(words[1]) << 32 | words[0]);
        return true;
      }
      if (Align4(sizes[1]) >= end - description) break;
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

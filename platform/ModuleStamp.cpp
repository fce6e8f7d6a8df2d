#include "platform/ModuleStamp.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <atomic>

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
  return false;
}

const void* ProgramImageAddress() {
  return reinterpret_cast<const void*>(getauxval(AT_ENTRY));
}

}  // namespace platform

// The program and the shared libraries mapped into the process, read from
// the kernel's map of the process. Async-signal-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A mapped file that starts with an ELF image: the program and its shared
// libraries.
struct MappedModule {
  const char* path;  // valid only during the visit
  uint64_t base;     // where its image starts
};
using ModuleVisitor = void (*)(const MappedModule& module, void* context);
// Visits each module mapped in the process, in address order.
void ForEachMappedModule(ModuleVisitor visit, void* context);
// Writes the path of the mapped file that holds the address into buffer;
// false when the address lies in no mapped file.
bool FindMappedFile(uint64_t address, char* buffer, size_t size);

}  // namespace platform

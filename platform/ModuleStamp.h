// Build stamps of our own modules (the program and each plug-in), standing in
// for the link time stamp that an image header would carry. Each module built
// with kelvane_link_stamp (cmake/KelvaneLinkStamp.cmake) carries its stamp as
// an ELF note, found in the loaded image; a module may also register one.
#pragma once

#include <cstdint>

namespace platform {

// Records the stamp (seconds since 1970, UTC) for the module that holds the
// address. Modules beyond the table's capacity are not recorded.
void RegisterModuleStamp(const void* addressInModule, int64_t stamp);

// The stamp of the module that holds the address; false when the address lies
// in no module or the module has none.
bool FindModuleStamp(const void* address, int64_t* stamp);

// The same by the module's load address (the start of its image);
// async-signal-safe.
bool FindModuleStampByBase(const void* base, int64_t* stamp);

// An address inside the program's own image (its entry point).
const void* ProgramImageAddress();

}  // namespace platform

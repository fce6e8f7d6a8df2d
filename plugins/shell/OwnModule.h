// The plug-in's own loaded image, found from the address of one of its own
// functions: the object that holds this code, since the shell is linked into
// each plug-in and binds to its own copy.
#pragma once

namespace pluginshell {

struct OwnModule {
  const void* base = nullptr;  // where the image is mapped; null when not found
  const char* path = nullptr;  // the file it was loaded from, as the loader names it
};

OwnModule FindOwnModule();

}  // namespace pluginshell

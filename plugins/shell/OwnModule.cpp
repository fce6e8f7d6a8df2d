#include "plugins/shell/OwnModule.h"

#include <dlfcn.h>

namespace pluginshell {

OwnModule FindOwnModule() {
  Dl_info info{};
  // This function is compiled into the plug-in that calls it, so its address
  // lies in that plug-in's image.
  if (dladdr(reinterpret_cast<const void*>(&FindOwnModule), &info) == 0) return {};
  return {info.dli_fbase, info.dli_fname};
}

}  // namespace pluginshell

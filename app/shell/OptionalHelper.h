// The optional maker's library: when "libvarlowhelper.so" lies in the
// program's own folder and exports "dostuff", that entry runs once at start.
// Nothing in the program depends on what it does.
#pragma once

#include <string>

namespace app::shell {

inline constexpr const char* kHelperLibraryName = "libvarlowhelper.so";

// Loads the library from programFolder (an absolute folder; never by a search
// path), calls "dostuff" when exported and unloads it. True when it ran.
bool RunOptionalHelper(const std::string& programFolder);

}  // namespace app::shell

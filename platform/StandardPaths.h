// Where the program and the user's files live: the running executable, the
// home folder and the documents folder. None of these needs a GUI application,
// so they work before main too.
#pragma once

#include <string>

namespace platform {

// The absolute path of the running executable, links resolved; empty when it
// cannot be had.
std::string ExecutablePath();

// $HOME, else the home folder of the user's account; empty unless absolute.
std::string HomeFolder();

// The user's documents folder as the desktop names it: XDG_DOCUMENTS_DIR from
// user-dirs.dirs in the config folder, else "Documents" in the home folder;
// empty without a home folder. No trailing "/".
std::string DocumentsFolder();

// $XDG_CONFIG_HOME when it is absolute, else ".config" in the home folder;
// empty without a home folder. No trailing "/".
std::string ConfigFolder();

}  // namespace platform

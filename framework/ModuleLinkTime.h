// When the program and each plug-in were linked, as the crash report and the
// about box show it.
#pragma once

#include <string>

namespace framework {

// The link time of the module holding the address, "Mon DD HH:MM:SS YYYY GMT
// (hhhhhhhh)" with the stamp in hexadecimal; empty when the address is in no
// module or the module carries no stamp.
std::string GetModuleLinkTime(const void* address);
std::string GetProgramLinkTime();

}  // namespace framework

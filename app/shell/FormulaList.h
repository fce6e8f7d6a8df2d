// The formulas the new-fractal chooser offers: one bound Calculator for each
// formula of each plug-in file in the plug-in folder, or the built-in formula
// when none binds. User-interface thread only.
#pragma once

#include <string>
#include <vector>

namespace framework {
class VarlowList;
}

namespace engine {
class Calculator;
}

namespace app::shell {

// Full paths of the folder's plug-in files ("*.so", any case), sorted
// ignoring ASCII case. Only plain files count (links followed): a named pipe
// would hold the loader up for ever. The "_sse2.so" companions of older
// builds are left out. Empty when the folder cannot be read.
std::vector<std::string> ListPluginFiles(const std::string& folder);

// Appends a Calculator to the list for every formula of every plug-in file
// of the plug-in folder, in file order, and for the built-in formula when
// nothing else binds; files that do not load are left out and reported once
// all are listed: one file with its own messages, more in a single message
// that names them.
// Returns the entry to select first: the active document's formula (same
// plug-in name and label), else the first formula of "Mandelbrot.so", else
// -1 for none in particular.
int ListFormulas(framework::VarlowList& list, const engine::Calculator* active);

}  // namespace app::shell

// What the explorer is started with: the options the framework knows (no
// splash, started for embedding or automation) and the documents to open.
#pragma once

#include <string>
#include <vector>

namespace app::shell {

struct CommandLine {
  // The splash window may show: no "-nologo", "-embedding" or "-automation".
  bool splashWish = true;
  // Started for embedding or automation: no tip of the day either.
  bool embedding = false;
  // The documents, absolute, in the order given.
  std::vector<std::string> paths;
};

// args without the program's own name; relative paths are taken from
// workingFolder. Options start with '-' and are matched without regard to
// case; after "--" every argument is a path. Empty arguments are skipped.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::string& workingFolder);

// A path as a shell on another system quotes it: one leading double quote is
// dropped and the text ends before the last double quote. A path that does
// not start with a quote stays as it is, since quotes are legal in names.
std::string StripPathQuotes(const std::string& path);

// path made absolute against workingFolder, without resolving links; "." and
// ".." steps are removed.
std::string AbsolutePath(const std::string& path, const std::string& workingFolder);

}  // namespace app::shell

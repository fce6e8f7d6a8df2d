/*
 * Sorts the start-up arguments into option flags and document paths in one pass, working on the
 * text alone, so a path that names no existing file is still listed.
 */
#include "app/shell/CommandLine.h"

#include <filesystem>

#include "platform/AsciiCase.h"

namespace app::shell {

std::string StripPathQuotes(const std::string& path) {
  if (path.empty() || path.front() != '"') return path;
  std::string rest = path.substr(1);
  const size_t lastQuote = rest.rfind('"');
  // Quotes inside the name survive: "a"b" gives a"b. A lone quote gives an empty path, which
  // ParseCommandLine drops.
  if (lastQuote != std::string::npos) rest.resize(lastQuote);
  return rest;
}

std::string AbsolutePath(const std::string& path, const std::string& workingFolder) {
  std::filesystem::path p(path);
  // With workingFolder /home/u, ../b becomes /home/b; a relative workingFolder would leave the
  // result relative.
  if (p.is_relative()) p = std::filesystem::path(workingFolder) / p;
  return p.lexically_normal().string();
}

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::string& workingFolder) {
  CommandLine line;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    if (!optionsEnded && arg.front() == '-') {
      if (arg == "--") {
        optionsEnded = true;
        continue;
      }
      // Every leading dash goes, so --nologo equals -nologo; dashes alone, as in ---, leave an
      // empty option that matches nothing.
      const size_t nameStart = arg.find_first_not_of('-');
      const std::string_view option = nameStart == std::string::npos
                                          ? std::string_view()
                                          : std::string_view(arg).substr(nameStart);
      if (platform::EqualsIgnoreAsciiCase(option, "nologo")) {
        line.splashWish = false;
      } else if (platform::EqualsIgnoreAsciiCase(option, "embedding") ||
                 platform::EqualsIgnoreAsciiCase(option, "automation")) {
        line.splashWish = false;
        line.embedding = true;
      }
      // Unknown options end here too, so they never become paths.
      continue;
    }
    const std::string path = StripPathQuotes(arg);
    if (!path.empty()) line.paths.push_back(AbsolutePath(path, workingFolder));
  }
  return line;
}

}  // namespace app::shell

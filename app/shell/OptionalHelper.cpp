/*
 * Builds the library's full path from the given folder, checks it and calls one exported function;
 * a step that fails ends in false.
 */
#include "app/shell/OptionalHelper.h"

#include <filesystem>

#include "platform/SharedLibrary.h"

namespace app::shell {

bool RunOptionalHelper(const std::string& programFolder) {
  if (programFolder.empty() || programFolder.front() != '/') return false;
  const std::filesystem::path path = std::filesystem::path(programFolder) / kHelperLibraryName;
  std::error_code error;
  // With the error_code overload, a missing file yields false instead of an exception.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  platform::SharedLibrary library(path.string());
  auto entry = library.Bind<void (*)()>("dostuff");
  if (!entry) return false;
  entry();
  return true;
}

}  // namespace app::shell

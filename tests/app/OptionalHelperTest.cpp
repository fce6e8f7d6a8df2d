/*
 * Takes one program folder through three states, with no library, a library lacking the entry and
 * a complete one, and expects success only from the last.
 */
#include "app/shell/OptionalHelper.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "TempFolder.h"

using namespace app::shell;

namespace app {
namespace {

namespace fs = std::filesystem;

TEST(OptionalHelper, RunsTheEntryOnlyFromTheProgramFolder) {
  TempFolder folder("helper");
  const fs::path mark = fs::path(folder.Path()) / "ran";
  setenv("KELVANE_HELPER_MARK", mark.c_str(), 1);

  EXPECT_FALSE(RunOptionalHelper(folder.Path()));  // no library: nothing
  EXPECT_FALSE(RunOptionalHelper("relative"));

  fs::copy_file(HELPER_PROBE_WITHOUT_ENTRY, fs::path(folder.Path()) / kHelperLibraryName);
  EXPECT_FALSE(RunOptionalHelper(folder.Path()));
  // The mark file shows that the entry ran, so it must still be absent here.
  EXPECT_FALSE(fs::exists(mark));

  // The first probe already has this name, and without overwrite_existing the copy would fail.
  fs::copy_file(HELPER_PROBE, fs::path(folder.Path()) / kHelperLibraryName,
                fs::copy_options::overwrite_existing);
  EXPECT_TRUE(RunOptionalHelper(folder.Path()));
  EXPECT_TRUE(fs::exists(mark));
  unsetenv("KELVANE_HELPER_MARK");
}

}  // namespace
}  // namespace app

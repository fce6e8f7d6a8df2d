// Loading a library by absolute path only, binding its exports, and owning the
// handle.
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "NamedPipe.h"
#include "TempFolder.h"

namespace {

TEST(SharedLibrary, LoadsByAbsolutePathAndBindsExports) {
  platform::SharedLibrary library(PROBE_LIBRARY);
  ASSERT_TRUE(library.loaded()) << library.error();
  EXPECT_TRUE(library.error().empty());
  EXPECT_NE(library.Find("GetFractalName"), nullptr);
  EXPECT_EQ(library.Find("NoSuchExport"), nullptr);
  using NameFn = const char* (*)(int);
  // Bind returns the export as the given function pointer type, so the caller needs no cast.
  EXPECT_NE(library.Bind<NameFn>("GetFractalDescription"), nullptr);
}

// A bare name such as libc.so.6 would normally send the dynamic loader through its search path, so
// it must be refused even though that library exists. The last candidate is absolute but names no
// file. Each refusal leaves an error text, and Find gives null on the unloaded object.
TEST(SharedLibrary, RefusesWhatIsNotAnAbsolutePathOfALibrary) {
  const std::string path = PROBE_LIBRARY;
  const std::string name = path.substr(path.rfind('/') + 1);
  for (const std::string& candidate :
       {std::string(), name, "./" + name, std::string("libc.so.6"), path + ".missing"}) {
    platform::SharedLibrary library(candidate);
    EXPECT_FALSE(library.loaded()) << candidate;
    EXPECT_FALSE(library.error().empty()) << candidate;
    EXPECT_EQ(library.Find("GetFractalName"), nullptr) << candidate;
  }
}

// Opening a pipe for reading can block until a writer appears, so the loader must turn it away
// before opening it. The link shows that the check follows symbolic links, and the folder that
// other non-files are refused too.
TEST(SharedLibrary, NeverOpensANamedPipeOrALinkToOne) {
  TempFolder folder("pipe");
  NamedPipe pipe(folder / "Pipe.so");
  ASSERT_TRUE(pipe.Made());
  ASSERT_EQ(symlink((folder / "Pipe.so").c_str(), (folder / "Link.so").c_str()), 0);
  for (const std::string& candidate : {folder / "Pipe.so", folder / "Link.so", folder.Path()}) {
    platform::SharedLibrary library(candidate);
    EXPECT_FALSE(library.loaded()) << candidate;
    EXPECT_FALSE(library.error().empty()) << candidate;
  }
  EXPECT_FALSE(pipe.WasOpened());
}

// Ownership passes from first to second to third, by move construction and then by move
// assignment. The source must report itself unloaded, or two objects would close one handle. After
// Close, Find returns null instead of using the old handle.
TEST(SharedLibrary, MoveHandsOverTheHandleAndCloseForgetsIt) {
  platform::SharedLibrary first(PROBE_LIBRARY);
  ASSERT_TRUE(first.loaded());
  platform::SharedLibrary second(std::move(first));
  EXPECT_FALSE(first.loaded());
  EXPECT_TRUE(second.loaded());
  platform::SharedLibrary third;
  third = std::move(second);
  EXPECT_NE(third.Find("GetFractalName"), nullptr);
  third.Close();
  EXPECT_FALSE(third.loaded());
  EXPECT_EQ(third.Find("GetFractalName"), nullptr);
}

}  // namespace

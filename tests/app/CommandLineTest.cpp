/*
 * Feeds a table of argument lists to ParseCommandLine, with /home/u/work as the working folder,
 * and compares the resulting splash wish, embedding flag and paths. A separate test gives single
 * strings to StripPathQuotes.
 */
#include "app/shell/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace app::shell;

namespace app {
namespace {

struct LineCase {
  // Becomes the suffix of the test's name through the lambda that ends the table, so it must be
  // unique and use only characters googletest allows there.
  const char* name;
  std::vector<std::string> args;
  // In the table -nologo clears only splash, while the embedding and automation options clear
  // splash and set embedding.
  bool splash, embedding;
  std::vector<std::string> paths;
};

class CommandLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCases, ParsesOptionsAndPaths) {
  const LineCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.args, "/home/u/work");
  EXPECT_EQ(line.splashWish, c.splash);
  EXPECT_EQ(line.embedding, c.embedding);
  EXPECT_EQ(line.paths, c.paths);
}

// With its leading slash the path is 3001 characters long and must come back whole.
const std::string kLongName(3000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineCases,
    testing::Values(
        LineCase{"Empty", {}, true, false, {}},
        LineCase{"AbsolutePath", {"/data/a.kv"}, true, false, {"/data/a.kv"}},
        LineCase{"RelativePathJoinsWorkingFolder", {"../b/c.kv"}, true, false, {"/home/u/b/c.kv"}},
        LineCase{
            "QuotedPathLosesQuotes", {"\"/data/my file.kv\""}, true, false, {"/data/my file.kv"}},
        // A quote inside a name is part of it; only a leading one marks quoting.
        LineCase{
            "QuoteInsideNameKept", {"/data/say\"hi\".kv"}, true, false, {"/data/say\"hi\".kv"}},
        LineCase{"NoLogo", {"-nologo", "/a.kv"}, false, false, {"/a.kv"}},
        LineCase{"EmbeddingAnyCase", {"--Embedding"}, false, true, {}},
        LineCase{"Automation", {"-automation"}, false, true, {}},
        LineCase{"UnknownOptionIgnored", {"-geometry"}, true, false, {}},
        LineCase{"AfterDashDashEverythingIsAPath",
                 {"--", "-nologo"},
                 true,
                 false,
                 {"/home/u/work/-nologo"}},
        LineCase{"EmptyArgumentsSkipped", {"", "\"\""}, true, false, {}},
        LineCase{"SeveralPathsInOrder", {"/b.kv", "/a.kv"}, true, false, {"/b.kv", "/a.kv"}},
        LineCase{"LongPathNotCut", {"/" + kLongName}, true, false, {"/" + kLongName}}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(StripPathQuotes, CutsAtTheLastQuoteOnlyWhenQuoted) {
  // Everything from the closing quote on is dropped, here the trailing -x. With no closing quote,
  // as in the next case, just the leading one goes.
  EXPECT_EQ(StripPathQuotes("\"/a b.kv\" -x"), "/a b.kv");
  EXPECT_EQ(StripPathQuotes("\"/a.kv"), "/a.kv");
  EXPECT_EQ(StripPathQuotes("/a\".kv"), "/a\".kv");
}

}  // namespace
}  // namespace app

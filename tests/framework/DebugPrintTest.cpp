/*
 * Captures debug output through a hook to check formatting, line ends and the length limit.
 */
#include "framework/DebugPrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DebugOutput.h"

namespace framework {

namespace {

std::vector<std::string> g_lines;
void CaptureLine(const char* text, size_t length) {
  g_lines.emplace_back(text, length);
}

TEST(DebugPrint, DebugPrintEndsLinesWithCrLfAndCutsLongOnes) {
  g_lines.clear();
  platform::SetDebugOutputHook(CaptureLine);
  DebugPrint("%f sec for '%s'\n", 1.5, "label");
  DebugPrint("no newline");
  DebugPrint("%s\n", std::string(2000, 'x').c_str());
  // With its newline this makes 1023 characters, the most that is kept, so the newline survives
  // and becomes CR LF: 1024 in all.
  DebugPrint("%s\n", std::string(1022, 'y').c_str());
  // Removed before the checks, so later output no longer reaches g_lines.
  platform::SetDebugOutputHook(nullptr);
  ASSERT_EQ(g_lines.size(), 4u);
  EXPECT_EQ(g_lines[0], "1.500000 sec for 'label'\r\n");
  EXPECT_EQ(g_lines[1], "no newline");
  EXPECT_EQ(g_lines[2], std::string(1023, 'x'));  // cut before its newline
  EXPECT_EQ(g_lines[3], std::string(1022, 'y') + "\r\n");
}

}  // namespace

}  // namespace framework

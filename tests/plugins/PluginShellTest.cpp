// What kelvane_add_plugin makes of a plug-in (the probe plug-in, loaded as the
// explorer loads it), and the answers the shell gives for every plug-in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/PluginInterface.h"
#include "framework/ModuleLinkTime.h"
#include "platform/SharedLibrary.h"
#include "plugins/shell/OwnModule.h"
#include "plugins/shell/PluginShell.h"

// The program exports a function of the same name as one of the probe's exports.
extern "C" [[gnu::visibility("default")]] const char* GetFractalName(int /*index*/) {
  return "Host";
}

namespace {

TEST(PluginShell, ProbeLoadsFromItsOwnFolderWithoutPrefix) {
  // The comparison takes everything from the last slash on, so a "lib" prefix or a different
  // suffix in the file name would fail here.
  EXPECT_EQ(std::string(SHELL_PROBE_PLUGIN).substr(std::string(SHELL_PROBE_PLUGIN).rfind('/')),
            "/ShellProbe.so");
  platform::SharedLibrary probe(SHELL_PROBE_PLUGIN);
  EXPECT_TRUE(probe.loaded()) << probe.error();
}

TEST(PluginShell, AliasedExportsAreOneFunction) {
  platform::SharedLibrary probe(SHELL_PROBE_PLUGIN);
  // Two missing names would both be null and compare equal, so one of them has to be found before
  // the comparison means anything.
  ASSERT_NE(probe.Find("CalcJuliaFloat"), nullptr);
  EXPECT_EQ(probe.Find("CalcPointFloat"), probe.Find("CalcJuliaFloat"));
  engine::CalcFloatRecord request;
  // The probe's calculation returns the limit it is handed, so 17 coming back through the other
  // name shows that the alias runs the same code on the same record.
  request.maxIterations = 17;
  EXPECT_EQ(probe.Bind<engine::CalcPointFloatFn>("CalcPointFloat")(0, &request), 17);
}

TEST(PluginShell, OnlyExportsAreVisible) {
  platform::SharedLibrary probe(SHELL_PROBE_PLUGIN);
  // Both mangled names belong to functions with external linkage, one from the probe's own source
  // and one from the shell linked into it. Hidden visibility keeps them out of the dynamic symbol
  // table, so the lookup gives null.
  EXPECT_EQ(probe.Find("_Z19ProbeIterationLimitRKN6engine15CalcFloatRecordE"), nullptr);
  EXPECT_EQ(probe.Find("_ZN11pluginshell17SetCommonSettingsEPN6engine18PluginModeSettingsE"),
            nullptr);
  // A name that must be found shows that the nulls above do not come from a lookup that fails for
  // everything.
  EXPECT_NE(probe.Find("GetSettings"), nullptr);
}

TEST(PluginShell, OwnCallsBindInsideThePlugin) {
  // The program's own function has to answer here, or there would be no rival definition for the
  // probe's call to be bound to by mistake.
  ASSERT_STREQ(GetFractalName(0), "Host");
  platform::SharedLibrary probe(SHELL_PROBE_PLUGIN);
  // The probe's description is whatever its call to GetFractalName returns, so a call bound to the
  // program's export would give "Host".
  EXPECT_STREQ(probe.Bind<engine::GetFractalDescriptionFn>("GetFractalDescription")(0), "Probe");
}

// The shell is linked into this program as into a plug-in: the module it
// finds is the image that holds its code, which starts with an ELF header.
TEST(PluginShell, OwnModuleIsTheImageHoldingTheShell) {
  const pluginshell::OwnModule module = pluginshell::FindOwnModule();
  ASSERT_NE(module.base, nullptr);
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one.
  EXPECT_EQ(std::memcmp(module.base,
                        "\x7f"
                        "ELF",
                        4),
            0);
  ASSERT_NE(module.path, nullptr);
  // The header lies at the start of the image, so the code of any function in it has a higher
  // address than the base.
  EXPECT_LT(module.base, reinterpret_cast<const void*>(&pluginshell::FindOwnModule));
}

TEST(PluginShell, VersionRecordIsInTheImage) {
  std::ifstream file(SHELL_PROBE_PLUGIN, std::ios::binary);
  const std::string image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  for (const char* field :
       {"FileVersion=2, 2, 5, 0", "ProductVersion=2, 2, 5, 0", "FileDescription=Kel Vane Plugin",
        "Comments=Kel Vane Plugin", "ProductName=Kel Vane", "InternalName=SHELLPROBE",
        "OriginalFilename=SHELLPROBE.so"}) {
    // The appended NUL is part of the searched string, so a field matches only where its text
    // ends: a longer value that merely begins the same way does not count.
    EXPECT_NE(image.find(std::string(field) + '\0'), std::string::npos) << field;
  }
}

// The stamp as readelf shows the module's note: its description bytes, read
// as a little-endian number; -1 when there is none.
int64_t StampFromReadelf(const std::string& path) {
  // If readelf cannot be run, the shell still starts and the pipe just delivers nothing; the
  // search for the owner below then turns the empty output into -1.
  FILE* pipe = popen(("readelf --notes '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  std::string output;
  char buffer[4096];
  while (const size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  const size_t owner = output.find("KelVane");
  // The search starts at the owner's name, so the description bytes of a note listed earlier are
  // passed over. With no owner it starts at npos and finds nothing either.
  const size_t data = output.find("description data:", owner);
  if (owner == std::string::npos || data == std::string::npos) return -1;
  // 17 is the length of "description data:", so reading begins at the first byte after the label.
  std::istringstream bytes(output.substr(data + 17));
  uint64_t stamp = 0;
  for (int i = 0; i < 8; ++i) {
    unsigned byte = 0;
    if (!(bytes >> std::hex >> byte)) return -1;
    // Byte i lands at bit 8 * i, lowest first: 78 56 34 12 00 00 00 00 gives 0x12345678.
    stamp |= uint64_t(byte) << (8 * i);
  }
  return int64_t(stamp);
}

TEST(PluginShell, EveryPluginCarriesItsLinkTime) {
  for (const char* path : {SHELL_PROBE_PLUGIN, MANDELBROT_PLUGIN}) {
    platform::SharedLibrary plugin(path);
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    const std::string text = framework::GetModuleLinkTime(plugin.Find("GetSettings"));
    const int64_t stamp = StampFromReadelf(path);
    // This also rules out the -1 of a plug-in without a note, which would otherwise be formatted
    // as a stamp below.
    ASSERT_GT(stamp, 0) << path;
    char expected[16];
    std::snprintf(expected, sizeof expected, "(%08lx)", static_cast<unsigned long>(stamp));
    EXPECT_TRUE(text.ends_with(expected)) << path << ": " << text;
    // Made while building, just before the link.
    struct stat status {};
    ASSERT_EQ(stat(path, &status), 0);
    // With SOURCE_DATE_EPOCH set, the build time is a chosen one and has no relation to the
    // file's. Otherwise a file modified at second 10000 accepts stamps from 6401 to 10001.
    if (!std::getenv("SOURCE_DATE_EPOCH")) {
      EXPECT_LE(stamp, int64_t(status.st_mtime) + 1) << path;
      EXPECT_GT(stamp, int64_t(status.st_mtime) - 3600) << path;
    }
  }
}

TEST(PluginShell, CommonSettingsSetOnlyTheZoomLimit) {
  engine::PluginModeSettings settings;
  settings.bailoutRadius = 3.5;
  pluginshell::SetCommonSettings(&settings);
  EXPECT_EQ(settings.maxZoomCount, 7200);
  EXPECT_EQ(settings.bailoutRadius, 3.5);
  EXPECT_EQ(settings.startIterations, 400);
  // There is nothing to compare for null: the test passes if the call returns.
  pluginshell::SetCommonSettings(nullptr);
}

TEST(PluginShell, PrecisionTextIsBounded) {
  char text[32];
  EXPECT_EQ(pluginshell::DescribePrecision(0, 4, text, sizeof text), 13);
  EXPECT_STREQ(text, "256 bit calcs");
  // The bit count is 64 times the second argument, 4 giving 256. INT_MAX gives 137438953408, which
  // does not fit in 32 bits, so the product has to be formed in a wider type.
  pluginshell::DescribePrecision(0, INT_MAX, text, sizeof text);
  EXPECT_STREQ(text, "137438953408 bit calcs");
  // The result is the length of the whole text, 9 for "FPU calcs", even where the buffer takes
  // only three characters and the NUL, or where there is no buffer at all.
  EXPECT_EQ(pluginshell::DescribePrecision(1, 4, text, 4), 9);
  EXPECT_STREQ(text, "FPU");
  EXPECT_EQ(pluginshell::DescribePrecision(1, 4, nullptr, 100), 9);
  std::memset(text, 'x', sizeof text);
  // A negative size counts as no room: not even a terminating NUL is written, so the fill
  // character stays.
  pluginshell::DescribePrecision(0, 4, text, -1);
  EXPECT_EQ(text[0], 'x');
}

}  // namespace

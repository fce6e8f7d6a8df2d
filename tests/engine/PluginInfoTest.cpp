// Binding formulas of plug-in files: names, labels, fallbacks, settings
// records and blocks, the messages of the failures, which names may load at
// all, and the "CALC" chunk.
#include "engine/PluginInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "PluginTestFolder.h"
#include "TestPluginProbe.h"
#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"
#include "platform/SharedLibrary.h"

namespace engine {

namespace {

using plugintest::PluginTestFolder;
using plugintest::TestPluginFile;

// The function-local static is opened on the first call and lives until the process exits, so the
// returned reference can still be read after the PluginInfo under test is gone. The counters
// outlive a single test for the same reason, so callers compare them with a value taken earlier,
// not with zero.
testplugin::Probe& FullProbe() {
  static const platform::SharedLibrary library(TestPluginFile("Full"));
  return *library.Bind<testplugin::ProbeFn>("FullProbe")();
}

// Binds a plug-in by index with no label, so plugin name, label and display name all have to come
// from the file name. The numbers checked below are what a binding holds when the plug-in supplies
// none of its own.
TEST(PluginInfo, MinimalPluginBindsAsOneFormulaNamedAfterItsFile) {
  PluginTestFolder folder;
  PluginInfo info;
  ASSERT_TRUE(info.Bind("Minimal", 0, nullptr));
  EXPECT_TRUE(folder.messages.empty());
  EXPECT_EQ(info.pluginName, "Minimal");
  EXPECT_EQ(info.label, "Minimal");
  EXPECT_EQ(info.displayName, "Minimal");
  EXPECT_EQ(info.description, "No description");
  // The folder string already ends in its separator, which is why paths in these tests are built
  // by plain concatenation.
  EXPECT_EQ(info.ModulePath(), folder.Folder() + "Minimal.so");
  EXPECT_FALSE(info.HasJulia());
  EXPECT_EQ(info.fixedFunctions[0], nullptr);
  EXPECT_EQ(info.maxFloatAccuracy[0], 50);
  EXPECT_EQ(info.reflectTypes[0], 0);
  EXPECT_EQ(info.settingsBlock, nullptr);
  EXPECT_EQ(info.modeSettings[0].startIterations, 400);
  EXPECT_EQ(info.modeSettings[0].stampIterations, 100);
  EXPECT_EQ(info.modeSettings[0].maxZoomCount, 47);
  EXPECT_EQ(info.modeSettings[0].reserved3, -12);
  EXPECT_EQ(info.modeSettings[0].bailoutRadius, 2.0);

  // Without labels, a document finds the formula by any label.
  PluginInfo again;
  // The load succeeds although the label matches nothing, and the binding then carries the file's
  // name as its label, not the text that was asked for.
  ASSERT_TRUE(again.LoadByLabel("Minimal", "whatever", nullptr, 0));
  EXPECT_EQ(again.label, "Minimal");
}

TEST(PluginInfo, FullPluginBindsEveryExportAndOwnsItsBlock) {
  PluginTestFolder folder;
  // Taken before the first Bind, because the counter belongs to the process and may not start at
  // zero. The checks below are all relative to it: +1 while info holds a block, +0 once info is
  // destroyed.
  const int blocksBefore = FullProbe().liveBlocks;
  {
    // The inner scope makes info's destructor run before the last count is read, so a block that
    // was not handed back would show there.
    PluginInfo info;
    ASSERT_TRUE(info.Bind("Full", 1, "Squared"));
    EXPECT_EQ(info.displayName, "Full - Squared");  // no name for formula 1
    EXPECT_EQ(info.description, "Every export");
    EXPECT_EQ(info.formulaIndex, 1);
    EXPECT_NE(info.fixedFunctions[0], nullptr);
    EXPECT_FALSE(info.HasJulia());
    EXPECT_EQ(info.maxFloatAccuracy[0], 40);
    EXPECT_EQ(info.maxFixedAccuracy[0], 900);
    EXPECT_EQ(info.maxFixedAccuracy[1], 50);  // no Julia fixed function
    EXPECT_EQ(info.reflectTypes[0], 2);
    EXPECT_EQ(info.reflectTypes[1], 0);
    EXPECT_EQ(info.modeSettings[0].startIterations, 1000);
    EXPECT_EQ(info.modeSettings[1].startIterations, 400);  // mode 1 is not asked
    EXPECT_EQ(info.overflowPoint, 3.0);
    ASSERT_NE(info.settingsBlock, nullptr);
    EXPECT_EQ(info.settingsLength, 16);
    EXPECT_EQ(FullProbe().liveBlocks, blocksBefore + 1);

    // Rebinds the same object without unbinding it first. Plug-in and label are both found
    // ignoring case, but they are stored differently: pluginName takes the file's spelling,
    // "Full", while label keeps the caller's, "cubed". IsSame depends on that difference.
    ASSERT_TRUE(info.LoadByLabel("full", "cubed", nullptr, 0));
    EXPECT_EQ(info.formulaIndex, 0);
    EXPECT_EQ(info.pluginName, "Full");
    EXPECT_EQ(info.label, "cubed");
    EXPECT_EQ(info.displayName, "Full Cubed");
    EXPECT_EQ(FullProbe().liveBlocks, blocksBefore + 1);  // the old block was destroyed

    // An unknown label fails here, unlike with the plug-in that has no labels. Whatever state this
    // leaves, the count after the scope must still return to its start.
    EXPECT_FALSE(info.LoadByLabel("Full", "Fourth", nullptr, 0));
  }
  EXPECT_EQ(FullProbe().liveBlocks, blocksBefore);
  EXPECT_TRUE(folder.messages.empty());
}

TEST(PluginInfo, SavedBlockGoesToTheConstructorAndStaysTheCallers) {
  PluginTestFolder folder;
  // Mirrors the plug-in's 16-byte block: 4 bytes of version, 4 of padding and a double at offset
  // 8. The padding is a named member so that it is initialised along with the rest.
  struct {
    std::int32_t version;
    std::int32_t pad;
    double answer;
  } saved{1, 0, 42.0};
  PluginInfo info;
  ASSERT_TRUE(info.LoadByLabel("Full", "Cubed", &saved, sizeof saved));
  EXPECT_EQ(FullProbe().lastConstructorLength, 16);
  ASSERT_NE(info.settingsBlock, nullptr);
  // The plug-in has to build a block of its own from the saved bytes. Sharing the caller's pointer
  // would end with the Destructor being given memory on this test's stack.
  EXPECT_NE(info.settingsBlock, static_cast<void*>(&saved));
  double answer;
  // Offset 8 skips version and pad. Copying the bytes out avoids treating the untyped block as a
  // type declared only in this test.
  std::memcpy(&answer, static_cast<char*>(info.settingsBlock) + 8, 8);
  EXPECT_EQ(answer, 42.0);

  // A block the plug-in refuses: the Constructor's message, nothing bound,
  // and the host's copy never reaches the plug-in's Destructor.
  saved.version = 2;
  // The object is still bound from the successful load above, so this also shows that a failed
  // load drops the earlier binding instead of keeping it.
  EXPECT_FALSE(info.LoadByLabel("Full", "Cubed", &saved, sizeof saved));
  EXPECT_EQ(info.settingsBlock, nullptr);
  EXPECT_FALSE(info.IsBound());
  ASSERT_EQ(folder.messages.size(), 1u);
  EXPECT_EQ(folder.messages[0],
            "Plugin failed to initialize properly.\n" + folder.Folder() + "Full.so");
}

TEST(PluginInfo, FailuresShowTheirExactMessages) {
  PluginTestFolder folder;
  // The same binary under a second name. Since only the file name differs, the two endings
  // expected below must be chosen by name and not by the file's contents.
  folder.Link(TestPluginFile("NoEntry"), folder.Folder() + "npsmlvdo.so");
  const std::string tail =
      "Please delete the file from the Kel Vane 'plugins'\ndirectory to avoid seeing this "
      "message again.";
  const std::string browserTail =
      "This DLL is usually installed in the Kel Vane\n'plugins' directory by a particular web "
      "browser. Please\ndelete the file from the Kel Vane plugins directory.\nYou should "
      "contact your browser's publisher if you want to\nhave this installer error corrected.";
  // Builds the part both missing-entry-point messages share; the caller passes the file name with
  // its suffix and the ending that belongs to it.
  auto invalid = [&](const std::string& file, const std::string& last) {
    return "Couldn't find required entry point in the Kel\nVane plug-in '" + folder.Folder() +
           file + "'.\nThis DLL is not a valid Kel Vane plug-in.\n\n" + last;
  };
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"NoEntry", invalid("NoEntry.so", tail)},
      {"npsmlvdo", invalid("npsmlvdo.so", browserTail)},
      {"Failing", "Plugin failed to initialize properly.\n" + folder.Folder() + "Failing.so"},
      {"Missing", "Couldn't load Kel Vane plugin.\n" + folder.Folder() + "Missing.so"},
  };
  for (const auto& c : cases) {
    // The folder collects messages across the whole loop, so it is emptied to make the count of
    // one refer to this case's Bind alone.
    folder.messages.clear();
    PluginInfo info;
    EXPECT_FALSE(info.Bind(c.name, 0, nullptr)) << c.name;
    EXPECT_FALSE(info.IsBound()) << c.name;
    ASSERT_EQ(folder.messages.size(), 1u) << c.name;
    EXPECT_EQ(folder.messages[0], c.message);
    // The next Bind recovers whatever the failure left.
    EXPECT_TRUE(info.Bind(nullptr, 0, nullptr));
    // A null name selects the built-in formula, which needs no file and so can succeed straight
    // after any of these failures.
    EXPECT_EQ(info.displayName, "Internal Mandelbrot");
  }
}

TEST(PluginInfo, OnlyBareNamesListedInThePluginFolderLoad) {
  PluginTestFolder folder;
  // A real plug-in beside the folder and below it, reachable by path tricks.
  folder.Link(TestPluginFile("Minimal"), folder.Parent() + "Outside.so");
  // The owner needs write and search permission on the directory for the link below to be created
  // inside it.
  ASSERT_EQ(mkdir((folder.Folder() + "sub").c_str(), 0700), 0);
  folder.Link(TestPluginFile("Minimal"), folder.Folder() + "sub/Inner.so");
  // The plug-ins at Outside, sub/Inner and Minimal really exist, so those refusals come from the
  // form of the name and not from a missing file. "Outside" is a bare name, but its file lies
  // beside the folder and is therefore not in the listing.
  const std::string refused[] = {
      "../Outside",
      "Outside",
      "sub/Inner",
      "sub",
      folder.Parent() + "Outside",
      folder.Folder() + "Minimal",  // a path with the suffix left off
      "..\\Outside",
      ".",
      "..",
      "",
      "Mini\nmal",
      "Minimal.so",  // the suffix is the host's to add
      "/etc/passwd",
  };
  for (const std::string& name : refused) {
    // A fresh object for each name, so IsBound cannot reflect an earlier case. Both ways of
    // binding and the resolver have to agree on the refusal.
    PluginInfo info;
    EXPECT_FALSE(info.LoadByLabel(name.c_str(), "x", nullptr, 0)) << name;
    EXPECT_FALSE(info.Bind(name.c_str(), 0, nullptr)) << name;
    EXPECT_FALSE(info.IsBound()) << name;
    EXPECT_EQ(ResolvePluginName(name), "") << name;
  }
  // A document's name is matched against the listing ignoring case; a path
  // from the listing itself binds as it stands.
  EXPECT_EQ(ResolvePluginName("minimal"), folder.Folder() + "Minimal.so");
  PluginInfo info;
  EXPECT_TRUE(info.Bind((folder.Folder() + "Minimal.so").c_str(), 0, nullptr));
  // Ignoring case applies to bare names alone: a full path has to match the listing exactly, so
  // "minimal.so" fails where "minimal" resolved.
  EXPECT_FALSE(info.Bind((folder.Folder() + "minimal.so").c_str(), 0, nullptr));
}

TEST(PluginInfo, PluginNameIsTheFileNameWithoutTheSuffix) {
  // Pure string work, so none of these files has to exist. Directories go first, which keeps the
  // ".so" inside "/x/y.so/abc" from counting as a suffix. The suffix is matched ignoring case, and
  // a name that is nothing but ".so" stays whole rather than becoming empty.
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"abc.so", "abc"}, {"abc", "abc"}, {"/x/y/Zpower.so", "Zpower"},      {"/x/y.so/abc", "abc"},
      {".so", ".so"},    {"a.SO", "a"},  {"/p/Mandelbrot.so", "Mandelbrot"}};
  for (const auto& c : cases) EXPECT_EQ(PluginNameFromPath(c.path), c.name) << c.path;
}

TEST(PluginInfo, IsSameComparesNamesPrecisionBailoutAndBlockBytes) {
  PluginTestFolder folder;
  PluginInfo a, b;
  ASSERT_TRUE(a.Bind("Full", 0, "Cubed"));
  ASSERT_TRUE(b.Bind("Full", 0, "Cubed"));
  EXPECT_TRUE(a.IsSame(b));
  // Index 1 is the double at offset 8 of the 16-byte block. Only b's copy changes, which works
  // because each binding owns a separate block.
  static_cast<double*>(b.settingsBlock)[1] = 6.0;
  EXPECT_FALSE(a.IsSame(b));
  // Puts the block back so that extraBits is the one difference in the next comparison; this
  // relies on 5.0 being the value the plug-in's constructor stores there.
  static_cast<double*>(b.settingsBlock)[1] = 5.0;
  b.extraBits = 3;
  EXPECT_FALSE(a.IsSame(b));
  b.extraBits = a.extraBits;
  ASSERT_TRUE(b.Bind("Full", 0, "cubed"));
  EXPECT_FALSE(a.IsSame(b));  // labels compare exactly
}

// The bytes of a "CALC" chunk as the format defines them.
std::vector<std::uint8_t> CalcChunk(int version, const std::string& name, const std::string& label,
                                    std::uint8_t julia, int extraBits, double overflow,
                                    const std::vector<std::uint8_t>& block) {
  // Fields are packed with no padding. A version 2 chunk for "Full" and "Cubed" with a 16-byte
  // block takes 4 + 5 + 6 + 1 + 4 + 8 + 4 + 16 = 48 bytes.
  std::vector<std::uint8_t> bytes;
  auto put = [&bytes](const void* data, size_t n) {
    bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(data),
                 static_cast<const std::uint8_t*>(data) + n);
  };
  // put copies raw object bytes in the host's byte order, so the integers go through fixed 32-bit
  // locals to match the sizes given below.
  const std::int32_t v = version, bits = extraBits, length = std::int32_t(block.size());
  put(&v, 4);
  // The extra byte is the terminating zero, which is what marks the end of a name in the chunk.
  put(name.c_str(), name.size() + 1);
  put(label.c_str(), label.size() + 1);
  put(&julia, 1);
  // Other versions stop after the Julia byte. Version 1 has no settings to store, and the unknown
  // version 3 is to be rejected before any would be read.
  if (version == 2) {
    put(&bits, 4);
    put(&overflow, 8);
    put(&length, 4);
    put(block.data(), block.size());
  }
  return bytes;
}

// A chunk list holding one "CALC" chunk with those bytes.
struct CalcList {
  explicit CalcList(const std::vector<std::uint8_t>& bytes) : list(&file, 0, false) {
    framework::Chunk* chunk = list.AddChunk(framework::MakeTag("CALC"));
    chunk->Write(bytes.data(), bytes.size());
    // Writing leaves position at the end of the data, so size must be taken from it before the
    // rewind; in the other order the chunk would appear empty to its reader.
    chunk->size = chunk->position;
    chunk->position = 0;
  }
  // Declared before list on purpose: members are constructed in this order and destroyed in
  // reverse, so the file exists for as long as the list that holds its address.
  framework::MemIOFile file;
  framework::ChunkList list;
};

TEST(PluginInfo, CalcChunkRoundTripRestoresTheBinding) {
  PluginTestFolder folder;
  PluginInfo written;
  ASSERT_TRUE(written.Bind("Full", 0, "Cubed"));
  // The block, extraBits and overflowPoint get values of their own before writing, so a reader
  // that merely rebuilt the formula with its defaults would not pass.
  static_cast<double*>(written.settingsBlock)[1] = 77.0;
  written.extraBits = 12;
  written.overflowPoint = 10.5;
  framework::MemIOFile file;
  framework::ChunkList out(&file, 0, false);
  written.WriteCalcChunk(out);
  ASSERT_EQ(out.Count(), 1);
  auto* chunk = static_cast<framework::Chunk*>(out.First());
  ASSERT_EQ(chunk->tag, framework::MakeTag("CALC"));
  std::vector<std::uint8_t> blockBytes(16);
  std::memcpy(blockBytes.data(), written.settingsBlock, 16);
  // No one has rewound this chunk, so position still marks the end of what was written and bounds
  // the bytes to compare.
  EXPECT_EQ(std::vector<std::uint8_t>(chunk->buffer, chunk->buffer + chunk->position),
            CalcChunk(2, "Full", "Cubed", 0, 12, 10.5, blockBytes));

  CalcList in(std::vector<std::uint8_t>(chunk->buffer, chunk->buffer + chunk->position));
  PluginInfo read;
  read.ReadCalcChunk(in.list);
  EXPECT_TRUE(read.IsSame(written));
  EXPECT_EQ(read.displayName, "Full Cubed");
}

// A plug-in that claims 1 GiB for its 16-byte block, or -1 bytes: saves
// would copy that much, and the chunk's reader refuses the length. The block
// stays the formula's, but documents keep the formula without it.
TEST(PluginInfo, ABlockLengthDocumentsCannotHoldIsRefused) {
  PluginTestFolder folder;
  folder.Link(TestPluginFile("Misreporting"), folder.Folder() + "Misreporting.so");
  const struct {
    int index;
    const char* label;
    const char* claimed;
  } cases[] = {{0, "Huge", "1073741824"}, {1, "Negative", "-1"}};
  for (const auto& c : cases) {
    folder.messages.clear();
    PluginInfo written;
    ASSERT_TRUE(written.Bind("Misreporting", c.index, c.label));
    ASSERT_EQ(folder.messages.size(), 1u) << c.label;
    EXPECT_EQ(folder.messages[0], "The Kel Vane plug-in '" + folder.Folder() +
                                      "Misreporting.so' reports a settings block of " + c.claimed +
                                      " bytes, outside the 0 to 50000 bytes a document can "
                                      "keep.\nIts formula can be used, but documents will not "
                                      "keep its settings.");
    EXPECT_NE(written.settingsBlock, nullptr);
    // Length 0 beside a non-null block is the state that matters: the formula can go on using its
    // block, while code that copies settingsLength bytes copies nothing.
    EXPECT_EQ(written.settingsLength, 0);

    framework::MemIOFile file;
    framework::ChunkList out(&file, 0, false);
    written.WriteCalcChunk(out);
    auto* chunk = static_cast<framework::Chunk*>(out.First());
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(
        std::vector<std::uint8_t>(chunk->buffer, chunk->buffer + chunk->position),
        CalcChunk(2, "Misreporting", c.label, 0, written.extraBits, written.overflowPoint, {}));
    CalcList in(std::vector<std::uint8_t>(chunk->buffer, chunk->buffer + chunk->position));
    PluginInfo read;
    read.ReadCalcChunk(in.list);
    EXPECT_EQ(read.label, c.label) << "the formula comes back";
    EXPECT_TRUE(read.IsSame(written));
  }
}

TEST(PluginInfo, CalcChunkFallbacksKeepTheDocumentOpen) {
  PluginTestFolder folder;
  const std::vector<std::uint8_t> none;
  // The outcome depends on how far reading gets. An unavailable plug-in or a missing Julia form is
  // no chunk error, and the settings are still taken. A number out of range becomes 0 and marks
  // the chunk bad: with extraBits 101 the result is 0, yet the overflow value 2.5 behind it is
  // still read. A bad Julia byte or version stops before the settings, leaving the object's own.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* displayName;
    int mode, extraBits;
    double overflow;
    int error;
  } cases[] = {
      {"missing plug-in", CalcChunk(2, "Gone", "Gone", 0, 7, 9.0, none), "Internal Mandelbrot", 0,
       7, 9.0, 0},
      {"unsafe name", CalcChunk(2, "../Plugins64/Minimal", "x", 0, 7, 9.0, none),
       "Internal Mandelbrot", 0, 7, 9.0, 0},
      {"Julia byte without a Julia form", CalcChunk(2, "Minimal", "Minimal", 1, 1, 2.5, none),
       "Minimal", 0, 1, 2.5, 0},
      {"Julia form", CalcChunk(2, "Julia", "Julia", 1, 1, 2.5, none), "Julia", 1, 1, 2.5, 0},
      {"ExtraBits out of range", CalcChunk(2, "Minimal", "Minimal", 0, 101, 2.5, none),
       "Internal Mandelbrot", 0, 0, 2.5, framework::Chunk::kBadValue},
      {"OverflowPoint out of range", CalcChunk(2, "Minimal", "Minimal", 0, 1, 5000.5, none),
       "Internal Mandelbrot", 0, 1, 0.0, framework::Chunk::kBadValue},
      {"bad Julia byte", CalcChunk(2, "Minimal", "Minimal", 2, 1, 2.5, none), "Internal Mandelbrot",
       0, 4, 6.0, framework::Chunk::kBadValue},
      {"unknown version", CalcChunk(3, "Minimal", "Minimal", 0, 1, 2.5, none),
       "Internal Mandelbrot", 0, 4, 6.0, framework::Chunk::kBadValue},
      {"version 1 keeps the settings", CalcChunk(1, "Minimal", "Minimal", 0, 0, 0, none), "Minimal",
       0, 4, 6.0, 0},
  };
  for (const auto& c : cases) {
    CalcList in(c.bytes);
    PluginInfo info;
    // Neither 4 nor 6.0 occurs as a setting in any of the chunks above, so finding them afterwards
    // proves that the reader left the fields alone.
    info.extraBits = 4;
    info.overflowPoint = 6.0;
    info.ReadCalcChunk(in.list);
    EXPECT_EQ(info.displayName, c.displayName) << c.what;
    EXPECT_EQ(info.mode, c.mode) << c.what;
    EXPECT_EQ(info.extraBits, c.extraBits) << c.what;
    EXPECT_EQ(info.overflowPoint, c.overflow) << c.what;
    EXPECT_EQ(in.list.FindChunk(framework::MakeTag("CALC"))->chunkError, c.error) << c.what;
  }

  // A block length past the chunk's end is a short read.
  std::vector<std::uint8_t> truncated = CalcChunk(2, "Full", "Cubed", 0, 1, 2.5, {1, 0, 0, 0});
  // The length field still says 4 while only 2 bytes of the block remain. The plug-in itself is
  // available, so the fallback below is due to the short read alone.
  truncated.resize(truncated.size() - 2);
  CalcList in(truncated);
  PluginInfo info;
  info.ReadCalcChunk(in.list);
  EXPECT_EQ(info.displayName, "Internal Mandelbrot");
}

TEST(PluginInfo, WithoutCalcChunkTheClassicFormulaIsChosen) {
  framework::MemIOFile file;
  framework::ChunkList empty(&file, 0, false);
  {
    // With true the folder also offers Mandelbrot.so, which is then preferred to the built-in
    // formula. The scope removes this folder before the second one is set up.
    PluginTestFolder folder(true);
    PluginInfo info;
    info.ReadCalcChunk(empty);
    EXPECT_EQ(info.ModulePath(), folder.Folder() + "Mandelbrot.so");
    EXPECT_EQ(info.displayName, "Mandelbrot");
    EXPECT_NE(info.fixedFunctions[0], nullptr);
  }
  PluginTestFolder folder;
  PluginInfo info;
  info.ReadCalcChunk(empty);
  EXPECT_EQ(info.displayName, "Internal Mandelbrot");
  EXPECT_EQ(info.label, "Mandelbrot");
  // The built-in formula has no fixed function, while the plug-in above has one, so this pointer
  // tells the two apart as well as the display name does.
  EXPECT_EQ(info.fixedFunctions[0], nullptr);
  // Falling back for want of Mandelbrot.so is a normal outcome and must not show the user a load
  // failure.
  EXPECT_TRUE(folder.messages.empty());
}

}  // namespace

}  // namespace engine

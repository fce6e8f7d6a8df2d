// Palette files: what is written (read by an independent reader), what is
// read back, palettes taken from documents, and saves that must not succeed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "PaletteTestSupport.h"
#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "app/Palette.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "framework/FileHelpers.h"

namespace app {
namespace {

// Runs the Python reader on the file and returns what it printed. Standard error is folded in and
// the exit status is dropped, so a failing script shows up as text that differs from the expected
// listing. The path goes into the shell command between single quotes and so must not contain one
// itself. If the pipe can't be opened the result is empty.
std::string OracleReading(const std::string& path) {
  std::string text;
  FILE* pipe = popen(("/usr/bin/python3 " PALETTE_ORACLE " kvp '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return text;
  // fgets keeps the newlines and splits a line longer than 255 characters over several calls, so
  // appending the pieces gives the output back exactly.
  std::array<char, 256> buffer;
  while (fgets(buffer.data(), int(buffer.size()), pipe)) text += buffer.data();
  pclose(pipe);
  return text;
}

// A small picture carrying the chunk list as its block.
void WriteDocument(const std::string& path, const std::vector<uint8_t>& block) {
  framework::Bitmap bitmap;
  // ASSERT_TRUE needs a function returning void, and a failure here leaves only this helper; the
  // calling test runs on.
  ASSERT_TRUE(bitmap.Create(4, 2, 1));
  ASSERT_TRUE(framework::SaveBmpFile(path.c_str(), &bitmap, block.data(), block.size(), false));
}

TEST(PaletteFile, DefaultPaletteFileReadsBackAndOutside) {
  TempFolder folder;
  const std::string path = folder / "default.kvp";
  Palette palette;
  // An edge fill unlike the default black shows that the second stored colour comes from the live
  // table.
  PaletteEntries[kEdgeFillEntry] = {9, 8, 7, 1};
  ScriptedUserMessages messages;
  ASSERT_TRUE(palette.WritePaletteFile(path));
  EXPECT_TRUE(messages.shown.empty());
  // The size follows from the layout: 8 bytes of root, 8 of chunk header, 30 of fixed fields and
  // colours, then 2 bytes for each of six curves and 4 for each of their 41 points: 8 + 8 + 30 +
  // 12 + 164 = 222.
  EXPECT_EQ(OracleReading(path),
            "size 222\nversion 2\ncycling 0\nstripes 0\nscroll 114\nbackwards 0\nspeed 30\n"
            "colour 0 0 0 1\ncolour 9 8 7 1\n"
            "curve 0:0 31:255 51:172 72:255 86:0 118:0 135:254 176:0 214:204\n"
            "curve 0:0 20:0 34:255 44:0 59:0 83:255 97:26 120:255 127:191 138:184 160:0 192:255\n"
            "curve 0:191 15:255 26:0 44:0 60:255 75:178 91:255 106:51 120:255 137:255 155:57 "
            "168:210 188:102 201:217 220:105\n"
            "curve 0:0\ncurve 0:0\ncurve 0:0 104:211 185:0\n");

  // Moves the model away from what was saved, so that the values checked after reading can only
  // have come from the file.
  palette.LoadPreset(5);
  palette.scrollPosition = 3;
  PaletteEntries[kEdgeFillEntry] = {};
  EXPECT_TRUE(palette.ReadPaletteFile(path));
  EXPECT_EQ(palette.paletteFilePath, path);
  EXPECT_EQ(palette.scrollPosition, 114);
  EXPECT_EQ(palette.curves[2].count, 15);
  EXPECT_EQ(PaletteEntries[kEdgeFillEntry].green, 8);
}

TEST(PaletteFile, DocumentsGiveTheirPaletteButAreNeverWrittenOver) {
  TempFolder folder;
  const std::string document = folder / "picture.kv";
  Palette source;
  source.LoadPreset(4);
  source.scrollPosition = 44;
  // The palette chunk is written into a list in memory first; its bytes then become the block
  // inside the picture file.
  framework::MemIOFile block;
  framework::ChunkList list(&block, framework::MakeTag("MAND"), false);
  source.WritePaletteChunk(&list);
  ASSERT_TRUE(list.Write(framework::MakeTag("MAND")));
  WriteDocument(document,
                std::vector<uint8_t>(block.GetBuffer(), block.GetBuffer() + block.GetSize()));
  const auto documentBytes = ReadFileBytes(document);

  Palette palette;
  RecordingEditor editor;
  ScriptedUserMessages messages;
  InstalledFileDialogs dialogs;
  palette.SetEditorHooks(&editor);
  // This file is never created. Its path only supplies the folder and name that both dialogs must
  // start from.
  palette.paletteFilePath = folder / "mine.kvp";
  // Answers are used in order: this one goes to Open, the next two to the single Save As dialog.
  dialogs.Answer(document);
  // Save As: the document is refused in the dialog, before it could ask
  // whether to replace it; the next name is taken.
  dialogs.Answer(document);
  dialogs.Answer(folder / "other.kvp");
  palette.OpenPaletteFile();
  EXPECT_EQ(palette.scrollPosition, 44);
  EXPECT_EQ(palette.curves[0].count, 3);
  EXPECT_EQ(palette.paletteFilePath, folder / "mine.kvp");  // Save keeps aiming at a palette
  EXPECT_EQ(editor.focuses, 1);

  // Called directly, without a dialog, the write itself refuses the document. That gives the first
  // message below; the Save As dialog gives the second.
  EXPECT_FALSE(palette.WritePaletteFile(document));
  palette.SavePaletteFileAs();
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{
                "'" + document + "' is a fractal document; the palette was not saved.",
                "'" + document + "' is a fractal document; the palette cannot be saved over it."}));
  EXPECT_EQ(dialogs.refused, std::vector<std::string>{document});
  EXPECT_EQ(palette.paletteFilePath, folder / "other.kvp");
  EXPECT_TRUE(std::filesystem::exists(folder / "other.kvp"));
  // Three answers but two requests: the refused name is followed by another one within the same
  // dialog.
  ASSERT_EQ(dialogs.requests.size(), 2u);
  for (const auto& request : dialogs.requests) {
    EXPECT_EQ(request.initialFolder, folder.Path());
    EXPECT_EQ(request.fileName, "mine.kvp");
  }
  EXPECT_TRUE(dialogs.requests[0].open);
  EXPECT_EQ(dialogs.requests[0].flags, framework::ui::kFileMustExist);
  EXPECT_FALSE(dialogs.requests[1].open);
  EXPECT_EQ(dialogs.requests[1].flags, framework::ui::kOverwritePrompt);
  EXPECT_EQ(ReadFileBytes(document), documentBytes);
  // Open offers documents for their palettes; Save As, which refuses them,
  // offers none (below).
  EXPECT_EQ(dialogs.requests[0].filter.rfind("Palette and Fractal Files (*.kvp;*.kv)|", 0), 0u);
}

// Runs save in a child process whose files may not grow past limit bytes, as
// on a full disk; true when the child's save failed and said so.
bool SaveFailsOnAFullDisk(Palette* palette, const std::string& path, rlim_t limit) {
  // The limit is set in a child because it holds for the whole process, and an unprivileged
  // process can't raise its hard limit again.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // By default SIGXFSZ ends the process. Ignored, it lets the oversized write fail with EFBIG,
    // the cause the message must name.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    ScriptedUserMessages messages;
    const bool failedAndSaid =
        !palette->WritePaletteFile(path) &&
        messages.Texts() ==
            std::vector<std::string>{"Couldn't save the palette file '" + path + "'.\n" +
                                     framework::DescribeFileError(EFBIG, true)};
    // _exit leaves at once: the child must not return into the test and run the rest of it a
    // second time, nor flush output buffers copied from the parent.
    _exit(failedAndSaid ? 0 : 1);
  }
  int status = 0;
  // A child ended by a signal counts as false, just like one whose save succeeded or gave another
  // message.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PaletteFile, AFailedSaveSaysSoAndKeepsThePreviousFile) {
  TempFolder folder;
  const std::string path = folder / "kept.kvp";
  const std::vector<uint8_t> previous = {'o', 'l', 'd'};
  WriteFileBytes(path, previous);
  Palette palette;
  // A default palette takes 222 bytes, so a limit of 100 stops the save partway.
  EXPECT_TRUE(SaveFailsOnAFullDisk(&palette, path, 100));
  EXPECT_EQ(ReadFileBytes(path), previous);
  // One entry means that the failed save left no partial or temporary file beside the old one.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++files;
  }
  EXPECT_EQ(files, 1);

  ScriptedUserMessages messages;
  const std::string nowhere = folder / "no/such/folder.kvp";
  EXPECT_FALSE(palette.WritePaletteFile(nowhere));
  // The message names the cause, as a document's save does.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Couldn't save the palette file '" +
                                                       nowhere + "'.\nThe folder does not exist."});
}

TEST(PaletteFile, SaveAsksForANameOnceAndThenKeepsIt) {
  TempFolder folder;
  Palette palette;
  RecordingEditor editor;
  ScriptedUserMessages messages;
  InstalledFileDialogs dialogs;
  palette.SetEditorHooks(&editor);
  palette.SavePaletteFile();  // no name yet, and the dialog is cancelled
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].fileName, "Untitled");
  EXPECT_EQ(dialogs.requests[0].filter, "Palette Files (*.kvp)|*.kvp|All Files (*.*)|*.*||");
  EXPECT_EQ(dialogs.requests[0].defaultExtension, "kvp");
  EXPECT_TRUE(palette.paletteFilePath.empty());

  dialogs.Answer(folder / "new.kvp");
  palette.SavePaletteFile();
  EXPECT_EQ(palette.paletteFilePath, folder / "new.kvp");
  // The same 222 bytes as the default palette's file in the first test.
  EXPECT_EQ(ReadFileBytes(folder / "new.kvp").size(), 222u);
  palette.scrollPosition = 1;
  palette.SavePaletteFile();
  EXPECT_EQ(dialogs.requests.size(), 2u);
  // The newline matters: without it "scroll 1" would also match the "scroll 114" of the earlier
  // save.
  EXPECT_NE(OracleReading(folder / "new.kvp").find("scroll 1\n"), std::string::npos);
  // Three saves but two focus calls, as many as there were dialogs.
  EXPECT_EQ(editor.focuses, 2);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(PaletteFile, FilesWithoutAPaletteChangeNothingAndSayNothing) {
  TempFolder folder;
  Palette source;
  framework::MemIOFile block;
  framework::ChunkList list(&block, framework::MakeTag("MAND"), false);
  source.WritePaletteChunk(&list);
  ASSERT_TRUE(list.Write(framework::MakeTag("MAND")));
  const std::vector<uint8_t> chunks(block.GetBuffer(), block.GetBuffer() + block.GetSize());
  // Differs from a readable document block only in its first four bytes, the root tag, so the tag
  // alone must cause the refusal.
  auto otherRoot = chunks;
  std::memcpy(otherRoot.data(), "ZOOM", 4);

  WriteFileBytes(folder / "text.kvp", {'h', 'e', 'l', 'l', 'o'});
  WriteFileBytes(folder / "empty.kvp", {});
  // A well-formed list under a palette file's root, but with no palette chunk in it.
  WriteFileBytes(folder / "no-palette.kvp", ChunkListBytes("PALT", {{"KVPL", {1, 2, 3}}}));
  WriteDocument(folder / "plain.bmp", {});
  WriteDocument(folder / "other-block.bmp", otherRoot);
  // The last name was never written, so a file that doesn't exist is covered too.
  for (const char* name :
       {"text.kvp", "empty.kvp", "no-palette.kvp", "plain.bmp", "other-block.bmp", "missing.kvp"}) {
    Palette palette;
    ScriptedUserMessages messages;
    // Marker values: a read that fails must leave both the model and the remembered path as they
    // were.
    palette.scrollPosition = 3;
    palette.paletteFilePath = "before";
    EXPECT_FALSE(palette.ReadPaletteFile(folder / name)) << name;
    EXPECT_EQ(palette.scrollPosition, 3) << name;
    EXPECT_EQ(palette.paletteFilePath, "before") << name;
    EXPECT_TRUE(messages.shown.empty()) << name;
  }
}

}  // namespace
}  // namespace app

/*
 * Keeps the curves, the palette entries made from them and the display's shared colour table in
 * step. Presets and chunks change the curves and the fixed colours; UpdatePalette(0) then
 * recomputes the entries, refills the shared table and posts the notices. Cycling takes a shorter
 * path: CycleTick shifts the curves and rotates the finished entries by the same step. Palette
 * files and documents share one chunk reader and writer, whose field order must agree. Writes to
 * the entries hold IdentityPaletteLock.
 */
#include "app/Palette.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/ChunkValues.h"
#include "app/PalettePresets.h"
#include "app/ViewNotices.h"
#include "engine/VariousSettings.h"
#include "framework/BmpFile.h"
#include "framework/ChunkList.h"
#include "framework/FileHelpers.h"
#include "framework/MemIOFile.h"
#include "framework/ReplacingFile.h"
#include "framework/StreamIOFile.h"
#include "framework/ui/DisplayPalette.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/WaitCursor.h"

namespace app {

using framework::Chunk;
using framework::ChunkList;
using framework::MakeTag;

CurveEdit CurveClipboard[3];

namespace {

constexpr uint32_t kPaletteChunkTag = MakeTag("PLTT");
// Both the root of a palette file and the chunk older files carry.
constexpr uint32_t kOlderPaletteTag = MakeTag("PALT");
constexpr uint32_t kDocumentRootTag = MakeTag("MAND");
constexpr int kPaletteChunkVersion = 2;
constexpr int kLastUnusedEntry = 245;
constexpr int kMinColourCount = 2;
// Documents are offered to open, because a document's palette can be
// opened; a save offers none, as it refuses to write over one.
constexpr const char* kPaletteOpenFilter =
    "Palette and Fractal Files (*.kvp;*.kv)|*.kvp;*.kv|Palette Files (*.kvp)|*.kvp|"
    "Fractal Files (*.kv)|*.kv|All Files (*.*)|*.*||";
constexpr const char* kPaletteSaveFilter = "Palette Files (*.kvp)|*.kvp|All Files (*.*)|*.*||";
constexpr const char* kPaletteFileExtension = "kvp";
constexpr int kMaxColourCount = 6;

// One do-nothing object serves every palette that has no editor, so editor_ is never null and its
// users need no test. NoHost does the same for host_.
PaletteEditorHooks& NoEditor() {
  static PaletteEditorHooks hooks;
  return hooks;
}

PaletteHost& NoHost() {
  static PaletteHost host;
  return host;
}

// Replaces the curve's points by those in the text: pairs with one separator character inside a
// pair and blanks between pairs, so "0,10 227,200" gives (0, 10) and (227, 200). The text must
// consist of whole pairs, because end + 1 steps over the separator without looking at it.
void LoadCurve(CurveEdit* curve, const char* points) {
  curve->Clear();
  while (*points) {
    char* end = nullptr;
    const long px = std::strtol(points, &end, 10);
    const long py = std::strtol(end + 1, &end, 10);
    curve->SetPoint(int(px), int(py));
    points = end;
    while (*points == ' ') ++points;
  }
}

QRgb ToRgb(const framework::PaletteEntry& entry) {
  return qRgb(entry.red, entry.green, entry.blue);
}

std::optional<std::string> ChoosePaletteFile(bool open, const std::string& initialPath,
                                             QWidget* owner) {
  framework::ui::FileDialogRequest request;
  request.open = open;
  request.owner = owner;
  request.fileName = initialPath;
  request.filter = open ? kPaletteOpenFilter : kPaletteSaveFilter;
  request.defaultExtension = kPaletteFileExtension;
  request.flags = open ? framework::ui::kFileMustExist : framework::ui::kOverwritePrompt;
  // Refused while the dialog is open, before it asks whether to replace.
  if (!open) {
    // An empty string lets the path through; any other text is the reason for refusing it.
    request.refuse = [](const std::string& path) {
      return IsFractalDocument(path)
                 ? "'" + path + "' is a fractal document; the palette cannot be saved over it."
                 : std::string();
    };
  }
  return framework::ui::RunFileDialog(framework::ui::DefaultFileDialogs(), request);
}

void RefuseDocument(const std::string& path) {
  framework::ui::ShowMessage("'" + path + "' is a fractal document; the palette was not saved.");
}

}  // namespace

Palette::Palette() : editor_(&NoEditor()), host_(&NoHost()) {
  SetDefaults();
  // SetDefaults fills the curves but not the entries computed from them.
  BuildPaletteEntries();
}

void Palette::SetEditorHooks(PaletteEditorHooks* hooks) {
  editor_ = hooks ? hooks : &NoEditor();
}

void Palette::SetHost(PaletteHost* host) {
  host_ = host ? host : &NoHost();
}

void Palette::SetDefaults() {
  scrollPosition = kDefaultScrollPosition;
  cycling = false;
  cycleBackwards = false;
  editingOdd = 0;
  cycleSpeed = kDefaultCycleSpeed;
  LoadPreset(1);
}

// Changes the model without showing it: the caller follows with BuildPaletteEntries or
// UpdatePalette(0), which carry the curves into the entries.
void Palette::LoadPreset(int preset) {
  if (preset < 1 || preset > kPresetCount) return;
  const PalettePreset& p = PalettePresets[preset - 1];
  {
    std::lock_guard entries(framework::IdentityPaletteLock());
    // The interior and edge-fill colours and the unused entries after them.
    for (int i = kInteriorEntry; i <= kLastUnusedEntry; ++i) {
      PaletteEntries[i] = {0, 0, 0, framework::kPaletteReserved};
    }
    PaletteEntries[kInteriorEntry].red = p.interior[0];
    PaletteEntries[kInteriorEntry].green = p.interior[1];
    PaletteEntries[kInteriorEntry].blue = p.interior[2];
  }
  stripes = p.stripes;
  for (int c = 0; c < kCurveCount; ++c) LoadCurve(&curves[c], p.curves[c]);
}

void Palette::NoteEdited() {
  host_->PaletteEdited();
}

void Palette::BuildPaletteEntries() {
  uint8_t values[kCurveCount][kCurvePositions];
  // Without stripes values[3] to values[5] stay unset, so the loop below must then use set 0 only.
  // With stripes, position 5 takes its red, green and blue from curves 3, 4 and 5, and position 6
  // from curves 0, 1 and 2.
  const int used = stripes ? kCurveCount : 3;
  for (int c = 0; c < used; ++c) curves[c].EvaluateAll(values[c]);
  // Taken after the curves are evaluated, so that others wait only for the copying.
  std::lock_guard entries(framework::IdentityPaletteLock());
  for (int p = 0; p < kCurvePositions; ++p) {
    const int set = (stripes && p % 2 == 1) ? 3 : 0;
    PaletteEntries[kFirstCurveEntry + p] = {values[set][p], values[set + 1][p], values[set + 2][p],
                                            framework::kPaletteReserved};
  }
}

void Palette::UpdatePalette(int step) {
  using framework::ui::SharedPalette;
  if (!SharedPalette) return;
  if (step == 0) {
    {
      // BuildPaletteEntries takes IdentityPaletteLock while this lock is held; code that needs
      // both must take them in this order, or two threads could block each other.
      std::lock_guard lock(paletteLock);
      // Refilled in place rather than reallocated: the main frame owns the
      // object and windows may hold on to it.
      *SharedPalette = framework::ui::LogicalPalette();
      // The entries must be current before the identity palette is made from them, and that
      // palette finished before the frame realises it.
      BuildPaletteEntries();
      framework::ui::CreateIdentityPalette();
      host_->RealiseFramePalette();
    }
    // Posted after paletteLock is released: the mutex is not recursive, so a receiver that came
    // back to UpdatePalette(0) under it would block.
    Notices().Post({Notice::kPaletteRefilled});
    Notices().Post({Notice::kPalette});
    return;
  }
  // The colour at position k moves to position (k + step) mod 228.
  const int right = ((step % kCurvePositions) + kCurvePositions) % kCurvePositions;
  framework::PaletteEntry* first = &PaletteEntries[kFirstCurveEntry];
  {
    std::lock_guard entries(framework::IdentityPaletteLock());
    // std::rotate turns to the left, so moving right by r makes position 228 - r the new front.
    // Step 3 gives front 225: colour 225 lands at 0 and colour 0 at 3. Step -3 gives right = 225
    // and front 3, so colour 3 lands at 0.
    std::rotate(first, first + (kCurvePositions - right) % kCurvePositions,
                first + kCurvePositions);
  }
  // Growing the table first keeps the indexes below in range; colours outside the curve entries
  // stay as they are.
  if (SharedPalette->size() < 256) SharedPalette->resize(256);
  for (int i = kFirstCurveEntry; i < kFirstCurveEntry + kCurvePositions; ++i) {
    (*SharedPalette)[i] = ToRgb(PaletteEntries[i]);
  }
  Notices().Post({Notice::kPaletteRefilled});
}

void Palette::CycleTick() {
  if (cycleSpeed <= 0) return;
  const double owed = cycleSpeed * cycleStopwatch.GetElapsed();
  // Limited before the conversion, because converting a double beyond the range of int is
  // undefined. A negative time owes nothing.
  int n = owed >= double(INT_MAX) ? INT_MAX : owed > 0 ? int(owed) : 0;
  // Even and odd entries keep their curve sets only when moved in pairs.
  if (stripes) n -= n % 2;
  // Leaving before the start moves keeps the fraction owed, and with stripes a single owed entry
  // too, for a later tick.
  if (n == 0) return;
  // Advances by all n entries, not just by those moved. At speed 30 and 0.05 s elapsed, 1.5
  // entries are owed: one moves, the start advances by 1/30 s and half an entry remains. After a
  // whole second 30 are owed, 10 move and 20 are forgotten, so the colours don't race to catch up.
  cycleStopwatch.start += double(n) / cycleSpeed;
  // The limit is even, so with stripes a shortened step still moves whole pairs.
  int step = std::min(n, kMaxCycleStep);
  if (cycleBackwards) step = -step;
  // The curves travel with the entries, so the rebuild in StopCycling finds the colours where
  // cycling left them.
  for (CurveEdit& curve : curves) curve.Shift(step, false);
  UpdatePalette(step);
  scrollPosition += step;
  // One correction is enough, as a step is at most 10 either way: 225 + 10 = 235 becomes 7, and 4
  // - 10 = -6 becomes 222.
  if (scrollPosition > kCurvePositions - 1) scrollPosition -= kCurvePositions;
  if (scrollPosition < 0) scrollPosition += kCurvePositions;
  editor_->MoveScrollSlider(scrollPosition);
  // A display without palettes shows the rotated colours only once every
  // window repaints.
  if (framework::ui::GetDisplayBitsPerPixel() > 8) Notices().Post({Notice::kPalette});
}

void Palette::StartCycling() {
  using framework::ui::SharedPalette;
  cycling = true;
  {
    std::lock_guard entries(framework::IdentityPaletteLock());
    for (int i = kFirstCurveEntry; i < kFirstCurveEntry + kCurvePositions; ++i) {
      PaletteEntries[i].flags = framework::kPaletteReserved;
    }
  }
  if (SharedPalette) {
    SharedPalette->resize(256);
    for (int i = 0; i < 256; ++i) (*SharedPalette)[i] = ToRgb(PaletteEntries[i]);
    Notices().Post({Notice::kPaletteRefilled});
  }
  const double now = framework::GetSeconds();
  // Without the restart, the time before cycling was switched on would count as owed and the first
  // tick would jump.
  cycleStopwatch.start = now;
  cycleStopwatch.last = now;
  cycleStopwatch.excluded = 0;
  cycleStopwatch.paused = false;
}

void Palette::StopCycling() {
  cycling = false;
  UpdatePalette(0);
}

// ReadChunkFields takes these fields in the same order and widths, so a change of the layout needs
// a new version number and a branch there. When the list gives no chunk, nothing is written.
void Palette::WritePaletteChunk(ChunkList* list) const {
  Chunk* chunk = list->AddChunk(kPaletteChunkTag);
  if (!chunk) return;
  WriteChunkInt32(chunk, kPaletteChunkVersion);
  WriteChunkByte(chunk, cycling);
  WriteChunkInt32(chunk, stripes);
  WriteChunkInt32(chunk, scrollPosition);
  WriteChunkByte(chunk, cycleBackwards);
  WriteChunkInt32(chunk, cycleSpeed);
  // Tells the reader how many four-byte colours follow, so it must match the two writes below.
  WriteChunkInt32(chunk, kMinColourCount);
  chunk->Write(&PaletteEntries[kInteriorEntry], 4);
  chunk->Write(&PaletteEntries[kEdgeFillEntry], 4);
  for (const CurveEdit& curve : curves) curve.WritePoints(chunk);
}

// Fields that a chunk lacks keep what SetDefaults put there just before. Version 1 has no
// direction or speed; the older chunk has no version number or fixed colours either.
void Palette::ReadChunkFields(Chunk* chunk, bool olderChunk) {
  int version = 1;
  if (!olderChunk) chunk->ReadInt(&version, 1, kPaletteChunkVersion);
  chunk->ReadBool(&cycling);
  int stripesValue = stripes;
  chunk->ReadInt(&stripesValue, 0, 1);
  stripes = stripesValue != 0;
  chunk->ReadInt(&scrollPosition, 0, kCurvePositions - 1);
  if (!olderChunk) {
    if (version == 2) {
      chunk->ReadBool(&cycleBackwards);
      chunk->ReadInt(&cycleSpeed, 1, kMaxCycleSpeed);
    }
    int colours = kMinColourCount;
    chunk->ReadInt(&colours, kMinColourCount, kMaxColourCount);
    // Colours after the second are read and dropped, so that the position reaches the curve
    // points: a count of 4 keeps two and skips two.
    for (int k = 0; k < colours; ++k) {
      uint8_t bytes[4];
      if (chunk->Read(bytes, 4) && k < 2) {
        std::lock_guard entries(framework::IdentityPaletteLock());
        std::memcpy(&PaletteEntries[kInteriorEntry + k], bytes, 4);
      }
    }
  }
  for (CurveEdit& curve : curves) curve.ReadPoints(chunk);
}

bool Palette::ReadPaletteChunk(ChunkList* list, bool force) {
  const int mode = engine::ProgramSettings().paletteLoading;
  // Force overrides both "never" and the question below; palette files are read that way, since
  // the user has just chosen one.
  if (!force && mode == kPaletteLoadNever) return false;
  bool olderChunk = false;
  Chunk* chunk = list->FindChunk(kPaletteChunkTag);
  if (!chunk) {
    chunk = list->FindChunk(kOlderPaletteTag);
    olderChunk = true;
  }
  if (!chunk) return false;
  if (!force && mode == kPaletteLoadAsk &&
      framework::ui::AskYesNo("Okay to load new palette?") != framework::ui::MessageAnswer::kYes) {
    return false;
  }
  // Must come before SetDefaults, while the old model is still there for the undo step to record.
  editor_->PushLoadStep();
  SetDefaults();
  ReadChunkFields(chunk, olderChunk);
  // What was read stays; only the undo step that would restore it goes.
  if (chunk->chunkError != Chunk::kNoError || chunk->position != chunk->size) {
    // Bytes left over after the last curve count as damage, just like a read error.
    editor_->WithdrawLoadStep();
  }
  editor_->RefreshControls();
  UpdatePalette(0);
  return true;
}

bool RealizeSharedPalette(QWidget* window) {
  if (!framework::ui::SharedPalette || !window) return false;
  framework::ui::RealizeProgramPalette(window);
  window->update();
  return false;
}

// A path that cannot be opened counts as no document, so saving to a new name goes ahead.
bool IsFractalDocument(const std::string& path) {
  // Only a regular file is read: a named pipe would hold the window up.
  const auto file = framework::StreamIOFile::OpenRegular(path, true);
  if (file->error) return false;
  std::vector<uint8_t> block;
  // An ordinary picture has no extra block and ends here.
  if (!framework::ReadBmpStream(file.get(), nullptr, &block) || block.empty()) return false;
  framework::MemIOFile memory(block.data(), block.size());
  return ChunkList(&memory, kDocumentRootTag, true).valid;
}

bool Palette::ReadPaletteFile(const std::string& path) {
  framework::StreamIOFile file(path.c_str(), framework::AbstractFile::kModeRead);
  if (file.error) return false;
  {
    ChunkList list(&file, kOlderPaletteTag, true);
    if (list.valid) {
      // A valid palette file without a palette chunk ends the attempt; it is not tried as a
      // document.
      if (!ReadPaletteChunk(&list, true)) return false;
      paletteFilePath = path;
      NoteEdited();
      return true;
    }
  }
  // Not a palette file: the palette of a document. Its path is not taken, so
  // that Save never aims at a document.
  file.Seek(0, framework::AbstractFile::kFromStart);
  std::vector<uint8_t> block;
  if (!framework::ReadBmpStream(&file, nullptr, &block) || block.empty()) return false;
  framework::MemIOFile memory(block.data(), block.size());
  ChunkList list(&memory, kDocumentRootTag, true);
  if (!list.valid || !ReadPaletteChunk(&list, true)) return false;
  NoteEdited();
  return true;
}

bool Palette::WritePaletteFile(const std::string& path) {
  if (IsFractalDocument(path)) {
    RefuseDocument(path);
    return false;
  }
  framework::ReplacingFile file(path.c_str());
  bool saved = !file.error;
  if (saved) {
    // The list works on the file, so its scope ends before the file is closed or discarded.
    ChunkList list(&file, kOlderPaletteTag, false);
    WritePaletteChunk(&list);
    saved = list.Write(kOlderPaletteTag);
  }
  // Close is reached only when the whole list was written, and its own failure also counts as not
  // saved. Otherwise Discard drops the new contents.
  saved = saved ? file.Close() : (file.Discard(), false);
  if (!saved) {
    std::string text = "Couldn't save the palette file '" + path + "'.";
    if (file.systemError != 0) text += "\n" + framework::DescribeSaveError(file.systemError, path);
    framework::ui::ShowMessage(text);
  }
  return saved;
}

void Palette::OpenPaletteFile() {
  const std::optional<std::string> path =
      ChoosePaletteFile(true, paletteFilePath, editor_->DialogOwner());
  if (!path) return;
  {
    framework::ui::WaitCursor wait;
    ReadPaletteFile(*path);
  }
  editor_->FocusCycleCheckBox();
}

void Palette::SavePaletteFile() {
  if (paletteFilePath.empty()) {
    SavePaletteFileAs();
    return;
  }
  framework::ui::WaitCursor wait;
  WritePaletteFile(paletteFilePath);
}

void Palette::SavePaletteFileAs() {
  const std::optional<std::string> path =
      ChoosePaletteFile(false, paletteFilePath.empty() ? std::string("Untitled") : paletteFilePath,
                        editor_->DialogOwner());
  if (path) {
    // Tested before the path is taken, so that a refused document does not become the target of
    // later saves.
    if (IsFractalDocument(*path)) {
      RefuseDocument(*path);
    } else {
      paletteFilePath = *path;
      // With the path now set, this writes the file instead of asking for a name again.
      SavePaletteFile();
    }
  }
  editor_->FocusCycleCheckBox();
}

}  // namespace app

// Shared by the palette tests: chunk bytes built by hand, and seams that
// record what the palette asked of its editor and of the program, and the
// notices it posted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedFileDialogs.h"
#include "app/Palette.h"
#include "app/ViewNotices.h"
#include "framework/ChunkList.h"
#include "framework/MemIOFile.h"
#include "framework/ui/DisplayPalette.h"

namespace app {

// Little-endian bytes of a chunk's data, written field by field.
class ChunkBytes {
 public:
  ChunkBytes& Byte(int v) {
    bytes.push_back(uint8_t(v));
    return *this;
  }
  ChunkBytes& Int16(int v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  ChunkBytes& Int32(int v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  // A curve: count, then the points as given.
  ChunkBytes& Curve(const std::vector<std::pair<int, int>>& points) {
    Int16(int(points.size()));
    for (auto [x, y] : points) Int16(x).Int16(y);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// A chunk list as a file holds it: root tag, zero word, the chunks.
inline std::vector<uint8_t> ChunkListBytes(
    const char (&root)[5],
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
  ChunkBytes out;
  out.bytes.insert(out.bytes.end(), root, root + 4);
  out.Int32(0);
  for (const auto& [tag, data] : chunks) {
    out.bytes.insert(out.bytes.end(), tag.begin(), tag.begin() + 4);
    out.Int32(int(data.size()));
    out.bytes.insert(out.bytes.end(), data.begin(), data.end());
  }
  return out.bytes;
}

// The editor's hooks, and what an editor with a window does on the palette's
// notices: realise the refilled palette, repaint its strip.
class RecordingEditor : public PaletteEditorHooks, public NoticeListener {
 public:
  bool HasWindow() override { return hasWindow; }
  void PushLoadStep() override { ++pushes; }
  void WithdrawLoadStep() override { ++withdrawals; }
  void RefreshControls() override { ++refreshes; }
  void MoveScrollSlider(int position) override { slider = position; }
  void FocusCycleCheckBox() override { ++focuses; }
  void OnNotice(const ViewNotice& notice) override {
    if (!hasWindow) return;
    if (notice.what == Notice::kPaletteRefilled) ++realisations;
    if (notice.what == Notice::kPalette) ++stripRepaints;
  }

  NoticeSubscription subscription{this};
  bool hasWindow = false;
  int pushes = 0, withdrawals = 0, refreshes = 0, realisations = 0, stripRepaints = 0, focuses = 0;
  int slider = -1;
};

// The main frame's hooks, and the notices every window hears.
class RecordingHost : public PaletteHost, public NoticeListener {
 public:
  void RealiseFramePalette() override { ++frameRealisations; }
  void OnNotice(const ViewNotice& notice) override {
    if (notice.what == Notice::kPalette) ++broadcasts;
  }

  NoticeSubscription subscription{this};
  int frameRealisations = 0, broadcasts = 0;
};

// File dialogs that answer from a script, installed while the object lives.
class InstalledFileDialogs : public framework::ui::ScriptedFileDialogs {
 public:
  InstalledFileDialogs() { framework::ui::SetDefaultFileDialogs(this); }
  ~InstalledFileDialogs() override { framework::ui::SetDefaultFileDialogs(nullptr); }
  InstalledFileDialogs(const InstalledFileDialogs&) = delete;
  InstalledFileDialogs& operator=(const InstalledFileDialogs&) = delete;
};

// The main frame's display palette for the length of a test.
class SharedPaletteScope {
 public:
  SharedPaletteScope() { framework::ui::SharedPalette = new framework::ui::LogicalPalette(256); }
  ~SharedPaletteScope() {
    delete framework::ui::SharedPalette;
    framework::ui::SharedPalette = nullptr;
  }
};

// The palette's colours 10..237 as red, green, blue triples.
inline std::vector<int> CurveColours() {
  std::vector<int> out;
  for (int i = kFirstCurveEntry; i < kFirstCurveEntry + kCurvePositions; ++i) {
    out.insert(out.end(), {PaletteEntries[i].red, PaletteEntries[i].green, PaletteEntries[i].blue});
  }
  return out;
}

// Reads a palette from chunk-list bytes as a document open does.
inline bool ReadFromBytes(Palette* palette, const std::vector<uint8_t>& bytes,
                          const char (&root)[5], bool force) {
  framework::MemIOFile file(bytes.data(), bytes.size());
  framework::ChunkList list(&file, framework::MakeTag(root), true);
  return palette->ReadPaletteChunk(&list, force);
}

}  // namespace app

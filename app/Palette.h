// The program's one palette, shared by every document and view: 228 colours
// computed from six editable curves (entries 10..237 of the PaletteEntries),
// the interior colour (238) and the edge-fill colour (239), with colour
// cycling, the palette chunks that documents carry and the palette files.
// A change of the colours goes out as a notice (ViewNotices.h) to every
// window that shows them; the editor window's controls and the rest of the
// program are reached through the PaletteEditorHooks and PaletteHost seams.
// User-interface thread only.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "app/CurveEdit.h"
#include "framework/IdentityPalette.h"
#include "framework/Stopwatch.h"

class QWidget;

namespace framework {
class ChunkList;
}

namespace app {

// The program-wide palette entries are the framework's IdentityPalette, the
// table the 8-bit bitmaps and the display palette are made from.
inline framework::PaletteEntry (&PaletteEntries)[256] = framework::IdentityPalette;

inline constexpr int kFirstCurveEntry = 10;  // entry of palette position 0
inline constexpr int kInteriorEntry = 238;
inline constexpr int kEdgeFillEntry = 239;
inline constexpr int kCurveCount = 6;
inline constexpr int kDefaultScrollPosition = 114;
inline constexpr int kDefaultCycleSpeed = 30;
inline constexpr int kMaxCycleSpeed = 150;
// The most entries one cycling tick moves; what a late tick owes beyond that
// is dropped.
inline constexpr int kMaxCycleStep = 10;

// What opening a document does with the palette it carries: the values of
// the "PaletteLoading" setting.
enum PaletteLoadingMode { kPaletteLoadAlways = 0, kPaletteLoadAsk = 1, kPaletteLoadNever = 2 };

// What the palette asks of its editor window. The defaults are those of an
// editor without a window.
class PaletteEditorHooks {
 public:
  virtual ~PaletteEditorHooks() = default;
  virtual bool HasWindow() { return false; }
  // The editor's undo step "Load", recorded before a palette is read and
  // withdrawn again when the palette read was damaged.
  virtual void PushLoadStep() {}
  virtual void WithdrawLoadStep() {}
  // Shows the model's values in the editor's controls.
  virtual void RefreshControls() {}
  virtual void MoveScrollSlider(int /*position*/) {}
  virtual void FocusCycleCheckBox() {}
  // The window the palette file dialogs belong to; null for the active one.
  virtual QWidget* DialogOwner() { return nullptr; }
};

// What the palette asks of the main frame. The defaults do nothing. Messages
// and file dialogs go through the program's services in framework::ui
// (UserMessages, DefaultFileDialogs), which tests script.
class PaletteHost {
 public:
  virtual ~PaletteHost() = default;
  virtual void RealiseFramePalette() {}
  // The user changed the palette: every open document saves it, so each now
  // holds a change that Save would write.
  virtual void PaletteEdited() {}
};

class Palette {
 public:
  // The defaults with preset 1, its entries computed.
  Palette();
  Palette(const Palette&) = delete;
  Palette& operator=(const Palette&) = delete;

  // The seams; null restores the defaults. Neither is owned.
  void SetEditorHooks(PaletteEditorHooks* hooks);
  void SetHost(PaletteHost* host);

  // Scroll position, cycling, direction, speed, the edited half and preset 1.
  void SetDefaults();
  // Preset 1..10: entries 238..245 black, the preset's stripes, interior
  // colour and curves. Scroll position, cycling, direction, speed and the
  // edited half stay. Other numbers do nothing.
  void LoadPreset(int preset);
  // Entries 10..237 from the curves.
  void BuildPaletteEntries();
  // Step 0 rebuilds and realises the SharedPalette and tells every window
  // (a kPalette notice); another step rotates the colours by that many
  // positions, for cycling (a kPaletteRefilled notice). Nothing while there
  // is no SharedPalette.
  void UpdatePalette(int step);
  // One tick of the cycling timer: moves the colours as far as the time
  // since the last move asks, at most kMaxCycleStep entries.
  void CycleTick();
  // Switching cycling on shows PaletteEntries as they are (no identity
  // palette) and restarts the cycling clock; off returns to the identity
  // palette.
  void StartCycling();
  void StopCycling();

  // Adds a "PLTT" chunk to a list being built, holding the model.
  void WritePaletteChunk(framework::ChunkList* list) const;
  // Reads the model from the list's "PLTT" chunk, or else its older "PALT"
  // one. Unless forced, obeys the "PaletteLoading" setting. Bad values fall
  // back and the editor's "Load" step is withdrawn; a read never fails
  // outright. True when a chunk was read.
  bool ReadPaletteChunk(framework::ChunkList* list, bool force);

  // The user changed the model (an editor step, a palette file read); the
  // host hears of it. Palettes that documents bring along are not edits.
  void NoteEdited();

  // The palette file commands.
  void OpenPaletteFile();
  void SavePaletteFile();
  void SavePaletteFileAs();
  // The open command once its file is chosen: a palette file, or the palette
  // of a document. Files that cannot be read or hold no palette change
  // nothing and say nothing. True when a palette was read.
  bool ReadPaletteFile(const std::string& path);
  // The save command once its file is chosen. Never writes over a fractal
  // document; a failed save says so and leaves the previous file as it was.
  bool WritePaletteFile(const std::string& path);

  int scrollPosition = kDefaultScrollPosition;  // 0..227, the editor's slider
  bool cycling = false;
  bool cycleBackwards = false;
  bool stripes = false;                 // odd entries come from curves 3..5
  int editingOdd = 0;                   // the curve set the editor shows while stripes are on
  int cycleSpeed = kDefaultCycleSpeed;  // entries per second, 1..150
  // Red, green, blue of the even entries (of all without stripes), then of
  // the odd entries.
  CurveEdit curves[kCurveCount];
  // The last palette file opened or saved; empty at start.
  std::string paletteFilePath;
  // Restarted when cycling is switched on; a tick advances its start by the
  // time the entries it moved stand for, so the remainder carries over.
  framework::Stopwatch cycleStopwatch;
  // Held only around the replacement and realisation of the SharedPalette.
  std::mutex paletteLock;

 private:
  void ReadChunkFields(framework::Chunk* chunk, bool olderChunk);

  PaletteEditorHooks* editor_;
  PaletteHost* host_;
};

// Realises the SharedPalette for the window, which repaints in its colours.
// False without a SharedPalette, and also with one: on a true-colour display
// realising maps no entry.
bool RealizeSharedPalette(QWidget* window);

// Three curves that hold what the curve editor copied, one per colour
// channel of the visible set; only their points are used.
extern CurveEdit CurveClipboard[3];

// True when the file reads as a fractal document: a BMP whose extra block is
// a "MAND" chunk list.
bool IsFractalDocument(const std::string& path);

}  // namespace app

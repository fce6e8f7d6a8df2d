// The program-wide tool windows (status, location, Julia seed, iteration
// control, palette editor, colour mapping, automatic explorer, zoom-movie
// meter) as the views and documents see them: each is bound to at most one
// view at a time and told of every change that view makes. Until a tool
// window exists its calls do nothing; tests install a recorder.
#pragma once

namespace engine {
class Calculator;
class FractalLocation;
class HomeWork;
class IterDataHolder;
}  // namespace engine

namespace framework {
class AbstractBitmap;
}

namespace framework::ui {
class CommandTarget;
}

namespace app {

class CZephonDoc;
class CZephonView;

class ToolWindows {
 public:
  virtual ~ToolWindows() = default;

  // Iteration control.
  virtual void AttachIterationDialog(CZephonView* /*view*/, int /*maxIterations*/,
                                     framework::AbstractBitmap* /*bitmap*/,
                                     engine::IterDataHolder* /*grids*/) {}
  // Shows the window (or brings it forward).
  virtual void OpenIterationDialog() {}

  // Status window.
  virtual void StatusSetSource(CZephonView* /*view*/, engine::FractalLocation* /*location*/,
                               engine::Calculator* /*calculator*/,
                               engine::IterDataHolder* /*grids*/, engine::HomeWork* /*work*/,
                               bool /*paused*/) {}
  virtual void StatusUpdateZoomInfo(double /*pendingZoom*/) {}
  virtual void StatusUpdateCursorInfo() {}
  virtual void StatusSetRotation(double /*radians*/) {}
  virtual void StatusUpdateWindowSize() {}
  virtual void StatusUpdateProgress() {}
  virtual void StatusSetPaused(bool /*paused*/) {}
  // Shows the window (or brings it forward).
  virtual void OpenStatusWindow() {}
  virtual bool StatusWindowExists() const { return false; }
  // Closes the window when it is open.
  virtual void CloseStatusWindow() {}
  // The program's palette changed: pictures shown in its colours repaint.
  virtual void StatusPaletteChanged() {}

  // Location window.
  virtual void LocationBind(CZephonView* /*view*/, engine::FractalLocation* /*location*/) {}
  virtual void LocationUpdateLocation(double /*pendingZoom*/) {}
  virtual void LocationUpdateRotation(double /*radians*/) {}
  // Shows the window (or brings it forward).
  virtual void OpenLocationWindow() {}

  // Julia-seed window: the view and document it edits the seed of.
  virtual void JuliaSeedBind(CZephonView* /*view*/, CZephonDoc* /*document*/) {}
  virtual CZephonView* JuliaSeedBoundView() const { return nullptr; }
  virtual bool JuliaSeedWindowExists() const { return false; }
  virtual bool DisplayJuliaSeeds() const { return false; }
  virtual void JuliaSeedRefresh() {}
  // Shows the window bound last (or brings it forward).
  virtual void JuliaSeedOpen() {}

  // Palette editor: shows its window (or brings it forward).
  virtual void OpenPaletteEditor() {}
  // Palette editor: marks the palette index under the cursor.
  virtual void PaletteShowColourIndex(int /*index*/) {}
  virtual void PaletteClearColourIndex() {}
  // The editor's own commands while its window exists, else null: commands
  // that the active view, its document and the application leave alone go
  // there, so that its keys work while a view is active.
  virtual framework::ui::CommandTarget* PaletteEditorCommands() { return nullptr; }

  // Colour mapping window; opening binds it to the view first.
  virtual void OpenColourMapping(CZephonView* /*view*/) {}
  virtual void ColourMappingRefreshFromDocument(CZephonDoc* /*document*/) {}
  virtual void ColourMappingBind(CZephonView* /*view*/) {}

  // Automatic explorer: binds it to the view and opens it (or brings it
  // forward).
  virtual void OpenAutoExplorer(CZephonView* /*view*/) {}
  // Its view finished a picture.
  virtual void AutoExplorerViewCompleted(CZephonView* /*view*/) {}
  virtual bool AutoExplorerWindowOpen() const { return false; }

  // Zoom-movie meter.
  virtual void AnimMeterRefresh() {}
  // Whether the zoom-movie window is open.
  virtual bool ZoomMovieWindowOpen() const { return false; }

  // A view goes: tool windows bound to it let go of it; when it was the last
  // view every open tool dialog is destroyed.
  virtual void ReleaseView(CZephonView* /*view*/, bool /*lastView*/) {}
};

// The program's tool windows; a set that does nothing until one is installed.
ToolWindows& Tools();
// Installs the set (not owned); null restores the one that does nothing.
void SetToolWindows(ToolWindows* tools);

}  // namespace app

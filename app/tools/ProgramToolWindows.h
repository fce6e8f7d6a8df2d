// The program's tool windows behind the ToolWindows seam the views and
// documents call while the main frame lives: the status, iteration,
// location and Julia-seed windows of ProgramTools and the colour tools. Each
// window object lives as long as the main frame, its window comes and goes.
// User-interface thread only.
#pragma once

#include "app/tools/ColourMapping.h"
#include "app/tools/PaletteEditor.h"
#include "app/tools/ProgramTools.h"

namespace app {

class Palette;

class ProgramToolWindows : public ProgramTools {
 public:
  // The palette editor edits that palette, which must outlive this.
  explicit ProgramToolWindows(Palette& palette);
  ~ProgramToolWindows() override;

  PaletteEditor& Editor() { return editor_; }
  ColourMapping& Mapping() { return mapping_; }

  void OpenPaletteEditor() override;
  void PaletteShowColourIndex(int index) override;
  void PaletteClearColourIndex() override;
  framework::ui::CommandTarget* PaletteEditorCommands() override;

  void OpenColourMapping(CZephonView* view) override;
  void ColourMappingRefreshFromDocument(CZephonDoc* document) override;
  void ColourMappingBind(CZephonView* view) override;

  void ReleaseView(CZephonView* view, bool lastView) override;

 private:
  PaletteEditor editor_;
  ColourMapping mapping_;
};

}  // namespace app

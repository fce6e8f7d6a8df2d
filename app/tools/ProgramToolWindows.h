// The program's tool windows while the main frame lives: the status,
// iteration, location and Julia-seed windows of ProgramTools and the colour
// tools. Each window object lives as long as the main frame, its window
// comes and goes. User-interface thread only.
#pragma once

#include "app/tools/ColourMapping.h"
#include "app/tools/PaletteEditor.h"
#include "app/tools/ProgramTools.h"

namespace app {
class Palette;
}  // namespace app

namespace app::tools {

class ProgramToolWindows : public ProgramTools, public NoticeListener {
 public:
  // The palette editor edits that palette, which must outlive this.
  explicit ProgramToolWindows(Palette& palette);
  ~ProgramToolWindows() override;

  PaletteEditor& Editor() { return editor_; }
  ColourMapping& Mapping() { return mapping_; }

  void BindView(ExploredView* view) override;
  void OpenPaletteEditor() override;
  void OpenColourMapping(ExploredView* view) override;
  // The last view takes every open tool window with it.
  void OnNotice(const ViewNotice& notice) override;

 private:
  PaletteEditor editor_;
  ColourMapping mapping_;
  NoticeSubscription notices_{this};
};

}  // namespace app::tools

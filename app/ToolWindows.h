// The program-wide tool windows (status, iteration control, location, Julia
// seed, palette editor, colour mapping, automatic explorer) as the views and
// documents reach them: only to open a window or to bind the windows to a
// view. What the windows show of the views they learn from the notice board
// (ViewNotices.h). Until a set is installed the calls do nothing; tests
// install a recorder.
#pragma once

namespace app {

class CZephonDoc;
class ExploredView;

class ToolWindows {
 public:
  virtual ~ToolWindows() = default;

  // The view became the active one: the windows that follow the active view
  // bind to it and its document.
  virtual void BindView(ExploredView* /*view*/) {}

  // Each binds its window to the view (the palette editor has none) and
  // shows it, or brings it forward.
  virtual void OpenIterationDialog(ExploredView* /*view*/) {}
  virtual void OpenStatusWindow(ExploredView* /*view*/) {}
  virtual void OpenLocationWindow(ExploredView* /*view*/) {}
  virtual void OpenJuliaSeedWindow(ExploredView* /*view*/, CZephonDoc* /*document*/) {}
  virtual void OpenPaletteEditor() {}
  virtual void OpenColourMapping(ExploredView* /*view*/) {}
  virtual void OpenAutoExplorer(ExploredView* /*view*/) {}
};

// The program's tool windows; a set that does nothing until one is installed.
ToolWindows& Tools();
// Installs the set (not owned); null restores the one that does nothing.
void SetToolWindows(ToolWindows* tools);

}  // namespace app

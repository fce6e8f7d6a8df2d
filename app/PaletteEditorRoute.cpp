#include "app/PaletteEditorRoute.h"

#include "framework/ui/Document.h"
#include "framework/ui/UserInterfaceThread.h"
#include "framework/ui/View.h"
#include "platform/Assert.h"

namespace app {

using framework::ui::CommandState;
using framework::ui::CommandTarget;

namespace {

// User-interface thread only.
CommandTarget* editorCommands = nullptr;

}  // namespace

void SetPaletteEditorCommands(CommandTarget* commands) {
  KELVANE_ASSERT(framework::ui::OnUserInterfaceThread());
  editorCommands = commands;
}

CommandTarget* PaletteEditorCommands() {
  return editorCommands;
}

bool OfferCommandToPaletteEditor(int id) {
  CommandTarget* editor = editorCommands;
  return editor && editor->HandleCommand(id);
}

bool OfferUpdateToPaletteEditor(int id, CommandState& state) {
  CommandTarget* editor = editorCommands;
  return editor && editor->HandleUpdate(id, state);
}

bool PaletteEditorHandles(int id) {
  const CommandTarget* editor = editorCommands;
  return editor && editor->HasHandler(id);
}

// The qualified calls reach the view's own tables, not the overrides that
// call these functions.
bool RouteViewCommand(framework::ui::View& view, int id) {
  if (view.CommandTarget::HandleCommand(id)) return true;
  framework::ui::Document* document = view.GetDocument();
  if (document && document->HandleCommand(id)) return true;
  return OfferCommandToPaletteEditor(id);
}

bool RouteViewUpdate(framework::ui::View& view, int id, CommandState& state) {
  if (view.CommandTarget::HandleUpdate(id, state)) return true;
  framework::ui::Document* document = view.GetDocument();
  if (document && document->HandleUpdate(id, state)) return true;
  // A command the view or its document carries out never reaches the
  // editor, so the editor's rule cannot be the one that counts for it.
  if (view.CommandTarget::HasHandler(id) || (document && document->HasHandler(id))) return false;
  return OfferUpdateToPaletteEditor(id, state);
}

bool RouteViewHasHandler(const framework::ui::View& view, int id) {
  if (view.CommandTarget::HasHandler(id)) return true;
  const framework::ui::Document* document = view.GetDocument();
  if (document && document->HasHandler(id)) return true;
  return PaletteEditorHandles(id);
}

}  // namespace app

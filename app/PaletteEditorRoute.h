// The palette editor's place on the command route: a command that the
// active view and its document do not handle, or that the application does
// not handle, is offered to the palette editor while its window exists, so
// that the editor's keys and menu items work while a view is active.
#pragma once

#include "framework/ui/CommandTarget.h"

namespace framework::ui {
class View;
}

namespace app {

// The editor's commands while its window exists; the editor sets them when
// its window opens and clears them (null) when it closes.
void SetPaletteEditorCommands(framework::ui::CommandTarget* commands);
framework::ui::CommandTarget* PaletteEditorCommands();

// The editor's part alone: false while it has no window or no handler.
bool OfferCommandToPaletteEditor(int id);
bool OfferUpdateToPaletteEditor(int id, framework::ui::CommandState& state);
bool PaletteEditorHandles(int id);

// A view's part of the route, for the view's HandleCommand, HandleUpdate and
// HasHandler overrides: the view's own handlers, then its document's, then
// the palette editor's. The document comes before the editor so that, say,
// the document's Undo stays the document's while the editor is open. An
// update rule is asked of the editor only for commands nobody before it
// carries out.
bool RouteViewCommand(framework::ui::View& view, int id);
bool RouteViewUpdate(framework::ui::View& view, int id, framework::ui::CommandState& state);
bool RouteViewHasHandler(const framework::ui::View& view, int id);

}  // namespace app

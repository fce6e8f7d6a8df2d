/*
 * Fills a view's command table with the handlers that open tool windows and start posters and
 * movies. The handlers capture a pointer to the view and look up its document when they run, so
 * they act on the document the view has at that moment. A command that depends on the document,
 * the display or the movie windows also gets a state handler that greys it out when it cannot run.
 */
#include "app/tools/ToolCommands.h"

#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/ExploredView.h"
#include "app/MandBitmap.h"
#include "app/ToolWindows.h"
#include "app/ViewNotices.h"
#include "app/tools/MovieWindows.h"
#include "app/tools/Posters.h"
#include "app/tools/SetWindowSize.h"
#include "framework/ui/DisplayPalette.h"

namespace app::tools {

namespace {

using framework::ui::CommandState;

// The lowest bit of mode decides: 1 and 3 count as Julia, 0 and 2 do not.
bool IsJulia(CZephonDoc& doc) {
  return doc.GetCalculator().info->mode & 1;
}

// The rotation as the status and location windows show it once opened.
void ShowRotation(ExploredView& view, CZephonDoc& doc) {
  Notices().Post({Notice::kRotation, &view, doc.Location().rotation});
}

}  // namespace

void AddToolCommands(ExploredView& view) {
  // The handlers outlive this call and keep the pointer, so none of them may run once the view is
  // gone.
  ExploredView* v = &view;
  view.AddCommand(+Cmd::kIterationControl, [v] { Tools().OpenIterationDialog(v); }, {});
  view.AddCommand(+Cmd::kStatusWindow,
                  [v] {
                    if (CZephonDoc* doc = v->GetDocument()) {
                      Tools().OpenStatusWindow(v);
                      // Posted after the window is opened, because a window that does not exist
                      // yet would miss the notice.
                      ShowRotation(*v, *doc);
                    }
                  },
                  {});
  view.AddCommand(+Cmd::kSetLocation,
                  [v] {
                    if (CZephonDoc* doc = v->GetDocument()) {
                      Tools().OpenLocationWindow(v);
                      ShowRotation(*v, *doc);
                    }
                  },
                  {});
  view.AddCommand(
      +Cmd::kSetJuliaSeed,
      [v] {
        CZephonDoc* doc = v->GetDocument();
        // The state handler's test is repeated here, so running the command without asking for its
        // state first does nothing for other documents.
        if (doc && IsJulia(*doc)) Tools().OpenJuliaSeedWindow(v, doc);
      },
      [v](CommandState& state) {
        CZephonDoc* doc = v->GetDocument();
        state.Enable(doc && IsJulia(*doc));
      });
  view.AddCommand(+Cmd::kFractalSize,
                  [v] {
                    const MandBitmap& picture = v->DisplayBitmap();
                    SetWindowSize dialog(v, picture.width, picture.height, &v->Widget());
                    dialog.DoModal();
                  },
                  {});
  view.AddCommand(+Cmd::kMakePoster,
                  [v] {
                    const MandBitmap& picture = v->DisplayBitmap();
                    if (CZephonDoc* doc = v->GetDocument())
                      MakePoster(*doc, &v->Widget(), picture.width, picture.height);
                  },
                  {});
  view.AddCommand(+Cmd::kAutoExplorer, [v] { Tools().OpenAutoExplorer(v); }, {});
  view.AddCommand(
      +Cmd::kColourPalette, [] { Tools().OpenPaletteEditor(); },
      [](CommandState& state) { state.Enable(framework::ui::GetDisplayBitsPerPixel() > 7); });
  view.AddCommand(+Cmd::kColourMapping, [v] { Tools().OpenColourMapping(v); }, {});

  view.AddCommand(
      +Cmd::kMakeZoomMovie,
      [v] {
        // Instance may return null; the command then does nothing, and its state handler shows it
        // as disabled.
        if (MovieWindows* movies = MovieWindows::Instance()) movies->MakeZoomMovie(*v);
      },
      [v](CommandState& state) {
        const MovieWindows* movies = MovieWindows::Instance();
        state.Enable(movies && movies->CanMakeZoomMovie(*v));
      });
  view.AddCommand(
      +Cmd::kMakeIterationMovie,
      [v] {
        if (MovieWindows* movies = MovieWindows::Instance()) movies->MakeIterationMovie(*v);
      },
      [v](CommandState& state) {
        const MovieWindows* movies = MovieWindows::Instance();
        state.Enable(movies && movies->CanMakeIterationMovie(*v));
      });
}

}  // namespace app::tools

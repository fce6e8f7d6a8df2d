// Posters of a document: what a poster is drawn from, the job that writes
// one behind its progress meter, and the "Make P&oster" command.
#pragma once

#include <string>

#include "app/tools/PosterWriter.h"

class QWidget;

namespace app {
class CZephonDoc;
}  // namespace app

namespace app::tools {

// The document's formula, location, grid, colouring and display colours as
// they stand now, for a poster of that size: the location and (when the
// poster has the grid's size) the calculated cells are copied, so that what
// the document does while the poster runs never reaches it.
PosterSource PosterSourceOf(CZephonDoc& doc, const PosterSettings& settings);

// Writes the document's picture as a poster to path, behind a meter over the
// main window that the user can stop; reports failures itself. Events keep
// being handled meanwhile, but the meter is application-modal: nothing can
// change the document. The file replaces one at path only when complete; a
// poster stopped part way leaves a file that did not exist before as far as
// it got, and an existing one as it was. The calculation goes on.
void WritePoster(CZephonDoc& doc, QWidget* mainWindow, const PosterSettings& settings,
                 const std::string& path);

// Whether a poster is being written: its meter lets events through, and
// nothing may change the document meanwhile.
bool PosterInProgress();

// "Make P&oster": "Render Poster" for the view's picture, named after the
// document, then the poster. Asks before replacing a file the user did not
// choose to replace in the save dialog.
void MakePoster(CZephonDoc& doc, QWidget* view, int viewWidth, int viewHeight);

}  // namespace app::tools

// Posters of a document: what a poster is drawn from, taken from the
// document at the moment the poster starts.
#pragma once

#include "app/tools/PosterWriter.h"

namespace app {

class CZephonDoc;

// The document's formula, location, grid, colouring and display colours.
// The grid and location stay the document's: it must not change while the
// poster runs.
PosterSource PosterSourceOf(CZephonDoc& doc);

}  // namespace app

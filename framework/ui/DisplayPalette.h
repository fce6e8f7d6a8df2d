// The palette that windows showing 8-bit pictures share. Displays here are
// true colour, so a palette is a colour table handed to the painting code,
// and there is no hardware palette to clear or realise.
#pragma once

#include <QRgb>
#include <QVector>

class QWidget;

namespace framework::ui {

// A logical palette: 256 colours, index i drawn as entry i.
using LogicalPalette = QVector<QRgb>;

// The program-wide palette object. Whoever owns it (the main frame) creates
// it empty, has CreateIdentityPalette fill it, and deletes it; null while
// nobody does. User-interface thread only.
extern LogicalPalette* SharedPalette;

// Once per run; there is no hardware palette to clear, so it changes nothing.
void ResetSystemPalette();

// Builds the identity palette (BuildIdentityPalette, which also writes it
// back into the IdentityPalette) and puts it into the SharedPalette; false
// when there is no SharedPalette object.
bool CreateIdentityPalette();

// Colours follow the colour table on every paint, so realising is always
// successful.
bool RealizeProgramPalette(QWidget* window);

// The primary screen's bits per pixel; 8 when there is no screen (no
// application object yet). More than 8 means true-colour display bitmaps.
// KELVANE_DISPLAY_BPP set to a depth from 1 to 32 (8 to try the palette
// paths) takes the place of the screen's.
int GetDisplayBitsPerPixel();

}  // namespace framework::ui
